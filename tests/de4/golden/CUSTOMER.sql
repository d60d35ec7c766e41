SET client_encoding = 'UTF8';
BEGIN;
CREATE TABLE "CUSTOMER" (
  "CUST NO" integer,
  "NAME" text,
  "PHONE" text,
  "TAX ID" text,
  "POSTCODE" text,
  "REGION" text,
  "VISITS" integer,
  "POINTS" integer,
  "BALANCE" bytea,
  "DISCOUNT" bytea,
  "SINCE" text,
  "CALL AT" text,
  "STATUS" text,
  "NOTES" text
);
COPY "CUSTOMER" ("CUST NO", "NAME", "PHONE", "TAX ID", "POSTCODE", "REGION", "VISITS", "POINTS", "BALANCE", "DISCOUNT", "SINCE", "CALL AT", "STATUS", "NOTES") FROM stdin;
1001	Ann Smith	(555)-123-4567	123-45-6789	02134-1234	NE 	12	1500	\\x00000000004e9d40	\\x00002040	03/15/89	09:30:00	Active	Pays "on time", mostly
1003	Jürgen Müller	(555)-9  -    	   -  -    	80331-    	\N	\N	-250	\\x00000000002045c0	\\x00000000	\N	17:15:00	Closed	
1004	O'Brien, Pat	(555)-765-4321	987-65-4321	10001-1000	W  	-1	\N	\\x0000000000000000	\\x00002041	12/01/99	08:00:00	\N	Prefers e-mail; tab\tinside
-32767	Chloé Dubois	(555)-000-1111	111-22-3333	75008-0000	EU 	127	2147483647	\\x0000000080842e41	\\x0000003f	02/29/00	23:59:59	Dormant	
\.
COMMIT;
