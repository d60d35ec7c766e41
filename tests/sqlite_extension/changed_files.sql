-- The files change under a table: the next scan reads the new records
-- with the columns typed when the table was made; a value that no longer
-- fits becomes NULL, and de4_warnings() lists it.
.load libde4sqlite
.mode list
CREATE VIRTUAL TABLE temp.dated USING de4(file='DATED.DBS');
SELECT group_concat(name || ' ' || type, ', ') FROM pragma_table_info('dated');
SELECT rowid, name, day FROM dated;
SELECT count(*) AS warnings FROM de4_warnings();
.system cp REDATED.dbm DATED.dbm
SELECT rowid, name, day, typeof(day) FROM dated;
SELECT table_name, file, offset, message FROM de4_warnings();
