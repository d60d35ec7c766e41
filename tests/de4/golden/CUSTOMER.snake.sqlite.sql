BEGIN;
CREATE TABLE "customer" (
  "cust_no" INTEGER,
  "name" TEXT,
  "phone" TEXT,
  "tax_id" TEXT,
  "postcode" TEXT,
  "region" TEXT,
  "visits" INTEGER,
  "points" INTEGER,
  "balance" REAL,
  "discount" REAL,
  "since" TEXT,
  "call_at" TEXT,
  "status" TEXT,
  "notes" TEXT
);
INSERT INTO "customer" ("cust_no", "name", "phone", "tax_id", "postcode", "region", "visits", "points", "balance", "discount", "since", "call_at", "status", "notes") VALUES (1001, 'Ann Smith', '(555)-123-4567', '123-45-6789', '02134-1234', 'NE ', 12, 1500, 1875.5, 2.5, '1989-03-15', '09:30:00', 'Active', 'Pays "on time", mostly');
INSERT INTO "customer" ("cust_no", "name", "phone", "tax_id", "postcode", "region", "visits", "points", "balance", "discount", "since", "call_at", "status", "notes") VALUES (1003, 'Jürgen Müller', '(555)-9  -    ', '   -  -    ', '80331-    ', NULL, NULL, -250, -42.25, 0.0, NULL, '17:15:00', 'Closed', '');
INSERT INTO "customer" ("cust_no", "name", "phone", "tax_id", "postcode", "region", "visits", "points", "balance", "discount", "since", "call_at", "status", "notes") VALUES (1004, 'O''Brien, Pat', '(555)-765-4321', '987-65-4321', '10001-1000', 'W  ', -1, NULL, 0.0, 10.0, '1999-12-01', '08:00:00', NULL, 'Prefers e-mail; tab	inside');
INSERT INTO "customer" ("cust_no", "name", "phone", "tax_id", "postcode", "region", "visits", "points", "balance", "discount", "since", "call_at", "status", "notes") VALUES (-32767, 'Chloé Dubois', '(555)-000-1111', '111-22-3333', '75008-0000', 'EU ', 127, 2147483647, 1e+06, 0.5, '2000-02-29', '23:59:59', 'Dormant', '');
COMMIT;
