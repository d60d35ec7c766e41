-- The sample as a table: named and typed as de4 sqlite names and types
-- it, rowids the slot numbers (slot 2 holds a deleted record), a lookup
-- by rowid, LIMIT, a join with an ordinary table, the refused writes.
.load libde4sqlite
CREATE VIRTUAL TABLE temp.customer USING de4(file='CUSTOMER.DBS');
SELECT group_concat(name || ' ' || type, ', ') FROM pragma_table_info('customer');
.headers on
.mode list
SELECT rowid, cust_no, name, balance, since, call_at FROM customer;
SELECT count(*) FROM customer;
SELECT name FROM customer WHERE rowid = 3;
SELECT count(*) AS none FROM customer WHERE rowid IN (2, 0, -1, 99, 'x');
SELECT name FROM customer LIMIT 2;
CREATE TEMP TABLE visit(cust_no INTEGER, day TEXT);
INSERT INTO visit VALUES (1001, 'mon'), (1004, 'tue'), (1004, 'wed'), (9999, 'thu');
SELECT c.name, v.day FROM visit v JOIN customer c USING (cust_no) ORDER BY v.day;
INSERT INTO customer (cust_no) VALUES (1);
UPDATE customer SET name = 'x';
DELETE FROM customer;
SELECT count(*) FROM customer;
-- The rows of de4 fields --json.
.mode list
SELECT * FROM de4_fields('CUSTOMER.DBS');
SELECT * FROM de4_fields('NONE.DBS');
SELECT * FROM de4_fields();
-- limit=: the table is the first records, also for a lookup by rowid.
CREATE VIRTUAL TABLE temp.first USING de4(file='CUSTOMER.DBS', limit=2);
SELECT rowid, name FROM first;
SELECT count(*) AS beyond FROM first WHERE rowid = 4;
SELECT name FROM first WHERE rowid = 3;
-- deleted=: the deleted records too, or alone, with the column _deleted;
-- their rowids are their slots, and a lookup reads a deleted slot too.
CREATE VIRTUAL TABLE temp.every_record USING de4(file='CUSTOMER.DBS', deleted=include);
SELECT rowid, cust_no, name, _deleted, typeof(_deleted) FROM every_record;
SELECT rowid, name FROM every_record WHERE rowid = 5;
CREATE VIRTUAL TABLE temp.deleted_only USING de4(file='CUSTOMER.DBS', deleted=only);
SELECT rowid, name FROM deleted_only;
SELECT count(*) AS live FROM deleted_only WHERE rowid = 1;
CREATE VIRTUAL TABLE temp.t USING de4(file='CUSTOMER.DBS', deleted=maybe);
