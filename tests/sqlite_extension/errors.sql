-- Errors as de4 gives them: a form or data file that is not there fails
-- the CREATE; a damaged record fails the statement with its offset, after
-- the rows before it, unless skip_damaged=1 passes it over and
-- de4_warnings() lists it; arguments that are not the table's are refused.
.load libde4sqlite
.mode list
CREATE VIRTUAL TABLE temp.none USING de4(file='NONE.DBS');
CREATE VIRTUAL TABLE temp.nodata USING de4(file='CUSTOMER.DBS', data='NONE.dbm');
CREATE VIRTUAL TABLE temp.bad USING de4(file='MIDBAD.DBS');
SELECT name FROM bad;
SELECT name FROM bad WHERE rowid = 3;
CREATE VIRTUAL TABLE temp.passed USING de4(file='MIDBAD.DBS', skip_damaged=1);
SELECT rowid, name FROM passed;
SELECT table_name, file, offset, message FROM de4_warnings();
CREATE VIRTUAL TABLE temp.t USING de4(file='CUSTOMER.DBS', colour=1);
CREATE VIRTUAL TABLE temp.t USING de4(file='CUSTOMER.DBS', numbers=decimal);
CREATE VIRTUAL TABLE temp.t USING de4(file='CUSTOMER.DBS', skip_damaged=maybe);
CREATE VIRTUAL TABLE temp.t USING de4(file='CUSTOMER.DBS', columns='NAME,NOPE');
CREATE VIRTUAL TABLE temp.t USING de4('CUSTOMER.DBS');
CREATE VIRTUAL TABLE temp.t USING de4(encoding=cp850);
CREATE VIRTUAL TABLE temp.t USING de4(file='CUSTOMER.DBS', encoding=klingon);
