SET client_encoding = 'UTF8';
BEGIN;
CREATE TABLE "customer" (
  "cust_no" integer,
  "name" text,
  "phone" text,
  "tax_id" text,
  "postcode" text,
  "region" text,
  "visits" integer,
  "points" integer,
  "balance" double precision,
  "discount" real,
  "since" date,
  "call_at" time,
  "status" text,
  "notes" text
);
COPY "customer" ("cust_no", "name", "phone", "tax_id", "postcode", "region", "visits", "points", "balance", "discount", "since", "call_at", "status", "notes") FROM stdin;
1001	Ann Smith	(555)-123-4567	123-45-6789	02134-1234	NE 	12	1500	1875.5	2.5	1989-03-15	09:30:00	Active	Pays "on time", mostly
1003	Jürgen Müller	(555)-9  -    	   -  -    	80331-    	\N	\N	-250	-42.25	0	\N	17:15:00	Closed	
1004	O'Brien, Pat	(555)-765-4321	987-65-4321	10001-1000	W  	-1	\N	0	10	1999-12-01	08:00:00	\N	Prefers e-mail; tab\tinside
-32767	Chloé Dubois	(555)-000-1111	111-22-3333	75008-0000	EU 	127	2147483647	1e+06	0.5	2000-02-29	23:59:59	Dormant	
\.
COMMIT;
