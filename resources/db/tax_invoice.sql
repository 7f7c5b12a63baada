-- The empty invoice database; each taxpayer's DB/Tax_Invoice_<taxpayer id>.db starts as a copy.
-- Text columns compare without case, as the desktop database this replaces did.

-- Invoice operators
CREATE TABLE U_USER (
  U_USERID TEXT COLLATE NOCASE PRIMARY KEY,
  U_USERNAME TEXT COLLATE NOCASE,
  U_PASSWD TEXT COLLATE NOCASE,
  U_USERTYPE TEXT COLLATE NOCASE,
  U_USERSTATUS TEXT COLLATE NOCASE,
  RTP_ID TEXT COLLATE NOCASE
);
INSERT INTO U_USER (U_USERID, U_USERNAME, U_PASSWD, U_USERTYPE, U_USERSTATUS, RTP_ID)
  VALUES ('admin', '系统管理员', '', '0', '0', '');

-- The last operator who logged in (one row)
CREATE TABLE CN_LASTLOGINUSER (
  U_USERID TEXT COLLATE NOCASE,
  ZBTAX_DATE TEXT COLLATE NOCASE
);
