-- The every-kind form: each column named and typed, and each value
-- written, as de4 sqlite writes it into imported.db (nothing in either
-- that the other lacks, value for value and type for type).
.load libde4sqlite
ATTACH 'imported.db' AS imported;
CREATE VIRTUAL TABLE temp.every USING de4(file='EVERY.DBS');
.mode list
SELECT (SELECT group_concat(name || ' ' || type, ', ') FROM pragma_table_info('every'))
     = (SELECT group_concat(name || ' ' || type, ', ') FROM imported.pragma_table_info('every'))
       AS same_columns;
SELECT group_concat(name || ' ' || type, ', ') FROM pragma_table_info('every');
SELECT count(*) AS rows FROM every;
SELECT count(*) AS differ FROM (
  SELECT *, typeof(amount), typeof(rate), typeof(raw), typeof(born), typeof(big) FROM every
  EXCEPT
  SELECT *, typeof(amount), typeof(rate), typeof(raw), typeof(born), typeof(big) FROM imported.every);
SELECT count(*) AS differ FROM (
  SELECT * FROM imported.every EXCEPT SELECT * FROM every);
.mode quote
SELECT rowid, * FROM every;
-- Other choices than the defaults: the stored values, names as they are.
CREATE VIRTUAL TABLE temp.stored USING de4(file = "EVERY.DBS", dates = stored, numbers = stored,
                                           names = 'as-is', columns = 'NO,BORN,AMOUNT');
.mode list
SELECT group_concat(name || ' ' || type, ', ') FROM pragma_table_info('stored');
SELECT * FROM stored;
