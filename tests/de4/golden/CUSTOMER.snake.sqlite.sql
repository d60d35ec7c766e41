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
  "balance" BLOB,
  "discount" BLOB,
  "since" TEXT,
  "call_at" TEXT,
  "status" TEXT,
  "notes" TEXT
);
INSERT INTO "customer" ("cust_no", "name", "phone", "tax_id", "postcode", "region", "visits", "points", "balance", "discount", "since", "call_at", "status", "notes") VALUES (1001, 'Ann Smith', '(555)-123-4567', '123-45-6789', '02134-1234', 'NE ', 12, 1500, X'00000000004e9d40', X'00002040', '03/15/89', '09:30:00', 'Active', 'Pays "on time", mostly');
INSERT INTO "customer" ("cust_no", "name", "phone", "tax_id", "postcode", "region", "visits", "points", "balance", "discount", "since", "call_at", "status", "notes") VALUES (1003, 'Jürgen Müller', '(555)-9  -    ', '   -  -    ', '80331-    ', NULL, NULL, -250, X'00000000002045c0', X'00000000', NULL, '17:15:00', 'Closed', '');
INSERT INTO "customer" ("cust_no", "name", "phone", "tax_id", "postcode", "region", "visits", "points", "balance", "discount", "since", "call_at", "status", "notes") VALUES (1004, 'O''Brien, Pat', '(555)-765-4321', '987-65-4321', '10001-1000', 'W  ', -1, NULL, X'0000000000000000', X'00002041', '12/01/99', '08:00:00', NULL, 'Prefers e-mail; tab	inside');
INSERT INTO "customer" ("cust_no", "name", "phone", "tax_id", "postcode", "region", "visits", "points", "balance", "discount", "since", "call_at", "status", "notes") VALUES (-32767, 'Chloé Dubois', '(555)-000-1111', '111-22-3333', '75008-0000', 'EU ', 127, 2147483647, X'0000000080842e41', X'0000003f', '02/29/00', '23:59:59', 'Dormant', '');
COMMIT;
