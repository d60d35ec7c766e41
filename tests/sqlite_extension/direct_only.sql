-- Direct-only: a view or a trigger in a database file cannot make the
-- extension read a file, whoever made the database; the table itself is
-- read when a statement names it.
.open view.db
.load libde4sqlite
CREATE VIRTUAL TABLE customer USING de4(file='CUSTOMER.DBS');
CREATE VIEW names AS SELECT name FROM customer;
CREATE VIEW warned AS SELECT * FROM de4_warnings();
CREATE TABLE log(n);
CREATE TRIGGER logged AFTER INSERT ON log BEGIN SELECT count(*) FROM customer; END;
.open view.db
.load libde4sqlite
SELECT * FROM names;
SELECT * FROM warned;
INSERT INTO log VALUES (1);
SELECT count(*) FROM customer;
