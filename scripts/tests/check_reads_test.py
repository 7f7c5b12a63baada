#!/usr/bin/env python3
"""scripts/check-reads over small planted trees: each shape of a plain file read outside the file
layer is listed with its file and line, and a read that gives its reason passes.

Usage: check_reads_test.py [path of check-reads]
"""
import os
import sys
import unittest

sys.dont_write_bytecode = True  # nothing written beside the sources
from planted_tree import check_each_line, function_with, run_over_tree, script_under_test  # noqa: E402

SCRIPT = script_under_test("check-reads")


OUTSIDE = "{} outside the file layer"
BY_A_LIBRARY = "a file read whole by a library from its path with no size check ({})"

# (name, the planted line, whether the tree passes[, what the listing says of it])
CASES = [
    ("a QFile opened for reading", "f.open(QIODevice::ReadOnly);", False, OUTSIDE.format("a file opened for reading")),
    ("fopen", "FILE *f = fopen(path, \"rb\");", False, OUTSIDE.format("fopen")),
    ("the system's open for reading", "const int fd = ::open(path, O_RDONLY | O_CLOEXEC);", False),
    ("the system's open without its scope", "int fd = open(path, O_RDONLY);", False),
    ("openat for reading", "int fd = openat(dir, name, O_RDONLY);", False),
    ("the system's open of a path made by calls",
     "const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);", False),
    ("the system's open with a space before its arguments", "int fd = ::open (path, O_RDONLY);", False),
    ("the system's open of a path written in the source", "int fd = ::open(\"/etc/qx.conf\", O_RDONLY);", False),
    ("the system's open of a path given by a pointer", "int fd = ::open(*path, O_RDONLY);", False),
    ("a function whose name ends in open", "int fd = my_open(path, O_RDONLY);", True),
    ("a member named open given O_RDONLY", "const bool ok = reader.open(path, O_RDONLY);", True),
    ("a member named open given O_RDONLY through a pointer", "const bool ok = reader->open(path, O_RDONLY);", True),
    ("the system's open for reading with its reason",
     "const int fd = ::open(path, O_RDONLY);  // plain read: the system's own table, no file of the program", True),
    ("the system's open for writing", "const int fd = ::open(path, O_WRONLY | O_CREAT, 0644);", True),
    ("the system's open for writing, O_RDONLY in the next statement",
     "const int out = ::open(path, O_WRONLY | O_CREAT, 0644); int flags = O_RDONLY;", True),
    ("a member named open with O_RDONLY in a comment", "f.open(QIODevice::WriteOnly);  // not O_RDONLY", True),
    ("fopen named in a comment", "x = 1;  // not fopen(path): the file layer reads it", True),
    ("a file BIO named in a string", "log(\"BIO_new_file(path)\");", True),
    ("a device read whole", "const QByteArray all = f.readAll();", False, "a device read whole with no bound"),
    ("a device read whole through a pointer", "const QByteArray all = reply -> readAll( );", False),
    ("a device read whole with its reason", "text = buffer.readAll();  // plain read: a buffer in memory, no file", True),
    ("a device read up to a bound", "const QByteArray head = f.read(4096);", True),
    ("readAll in a string", "log(\"f.readAll()\");", True),
    ("a whole read with the bound of its kind", "ok = qx::readFile(path, bounds::SettingsFile, data);", True),
    ("a whole read with a bound from a setting", "ok = readFile(dir(a, b), limits.maxTotalBytes, data);", True),
    ("a whole read with a negative bound", "ok = qx::readFile(path, -1, data);", False,
     "a whole read given a bound that admits any size"),
    ("a whole read with a negative bound after a path made by calls", "ok = readFile(in(folder, name), - 1, data);", False),
    ("a whole read with a negative bound after a path taken from a list", "ok = readFile(paths[0], -1, data);", False),
    ("a whole read with a negative bound after a path made in braces", "ok = readFile(QString{name}, -1, data);", False),
    ("a needed file with a negative bound", "const QByteArray b = readNeededFile(path, -1, words);", False),
    ("an INI file loaded with the largest bound", "ok = ini.loadFile(path, std::numeric_limits<qint64>::max());", False),
    ("an INI file loaded with its bound", "ok = ini->loadFile(path, bounds::OtherIniFile, Encoding::Gbk);", True),
    ("a function of another name ending in readFile", "ok = myreadFile(path, -1, data);", True),
    ("an INI file loaded with its own bound, given its path only", "ok = ini.loadFile(path);", True),
    # A file handed by its path to a library that reads it whole.
    ("an OpenSSL store opened on a path",
     "Owned<OSSL_STORE_CTX> s(OSSL_STORE_open_ex(uri, ctx, nullptr, ui, &pw, nullptr, nullptr, nullptr));", False,
     BY_A_LIBRARY.format("an OpenSSL store")),
    ("an OpenSSL store opened on a path without the library context", "OSSL_STORE_CTX *s = OSSL_STORE_open(uri, ui, &pw, 0, 0);", False),
    ("an OpenSSL store attached to bytes in memory", "OSSL_STORE_CTX *s = OSSL_STORE_attach(bio, \"file\", ctx, 0, ui, &pw, 0, 0, 0);", True),
    ("a file BIO", "BIO *in = BIO_new_file(path, \"rb\");", False, BY_A_LIBRARY.format("an OpenSSL file BIO")),
    ("a BIO given a file name", "BIO_read_filename(in, path);", False),
    ("a BIO over bytes in memory", "BIO *in = BIO_new_mem_buf(bytes.constData(), int(bytes.size()));", True),
    ("a PKCS #12 container read from a FILE", "PKCS12 *p12 = d2i_PKCS12_fp(fp, nullptr);", False,
     BY_A_LIBRARY.format("an OpenSSL FILE reader")),
    ("a certificate read from a FILE", "X509 *x = d2i_X509_fp(fp, nullptr);", False),
    ("a PEM certificate read from a FILE", "X509 *x = PEM_read_X509(fp, nullptr, nullptr, nullptr);", False),
    ("a PEM object of any kind read from a FILE", "ok = PEM_read(fp, &name, &header, &data, &length);", False),
    ("a PEM key read from a BIO", "EVP_PKEY *k = PEM_read_bio_PrivateKey(bio, nullptr, nullptr, nullptr);", True),
    ("a certificate file loaded into a TLS context", "SSL_CTX_use_certificate_file(ctx, path, SSL_FILETYPE_PEM);", False,
     BY_A_LIBRARY.format("an OpenSSL certificate or key file loader")),
    ("a private key file loaded into a TLS connection", "SSL_use_PrivateKey_file(ssl, path, SSL_FILETYPE_PEM);", False),
    ("a store of trusted certificates loaded into a TLS context",
     "SSL_CTX_load_verify_locations(ctx, path, nullptr);", False),
    ("a certificate file loaded through a lookup", "X509_LOOKUP_load_file(lookup, path, X509_FILETYPE_PEM);", False),
    ("a certificate file loaded into a store", "X509_load_cert_file(lookup, path, X509_FILETYPE_PEM);", False),
    ("a certificate and revocation list file loaded into a store with a space before its arguments",
     "X509_load_cert_crl_file (lookup, path, X509_FILETYPE_PEM);", False),
    ("a picture reader", "QImageReader reader(path);", False, BY_A_LIBRARY.format("a picture reader")),
    ("QSettings on an INI file", "QSettings ini(path, QSettings::IniFormat);", False,
     BY_A_LIBRARY.format("QSettings on an INI file")),
    ("QSettings on an INI file whose path is made by calls, the format named without its scope",
     "using enum QSettings::Format; QSettings ini(QDir(folder).filePath(name), IniFormat);", False),
    ("zint's encoding of a file", "ZBarcode_Encode_File(symbol, path);", False, BY_A_LIBRARY.format("zint's encoding of a file")),
    ("curl's upload of a file", "curl_mime_filedata(part, path);", False, BY_A_LIBRARY.format("curl's upload of a file")),
    ("a file part of curl's older form API", "curl_formadd(&first, &last, CURLFORM_FILE, path, CURLFORM_END);", False),
    ("a file's contents in a part of curl's older form API",
     "curl_formadd(&first, &last, CURLFORM_FILECONTENT, path, CURLFORM_END);", False),
    ("a font loaded from its file", "QFontDatabase::addApplicationFont(path);", False,
     BY_A_LIBRARY.format("a font loaded from its file")),
    ("a font loaded from bytes in memory", "QFontDatabase::addApplicationFontFromData(bytes);", True),
    ("a library's read after its size check with a bound",
     "if (!qx::fitsBound(path, bounds::CertificateFile)) return false; BIO *in = BIO_new_file(name, \"rb\");", True),
    ("a library's read after its size check named without its scope",
     "if (!fitsBound (path, bounds::Picture)) return false; QImageReader r(path);", True),
    ("a library's read after a size check that admits any size",
     "if (!fitsBound(path, -1)) return false; BIO *in = BIO_new_file(name, \"rb\");", False),
    ("a library's read after a member of another object named fitsBound",
     "if (!image.fitsBound(path, bounds::Picture)) return false; QImageReader r(path);", False),
    ("a library's read after a size check given no bound", "if (!fitsBound(path)) return false; QImageReader r(path);", False),
    ("a library's read after a size check whose bound is left in a comment",
     "if (!fitsBound(path, /* bounds::Picture */)) return false; QImageReader r(path);", False),
    ("a library's read with its reason",
     "BIO *in = BIO_new_file(path, \"rb\");  // plain read: the system's own file, no file of the program", True),
    ("a library's read with its reason on the line before",
     "// plain read: the system's own file, no file of the program\n    BIO *in = BIO_new_file(path, \"rb\");", True),
]


class CheckReads(unittest.TestCase):
    def test_each_planted_read(self):
        check_each_line(self, SCRIPT, CASES)

    def test_a_read_by_the_system_call_is_said_as_such_with_its_line_and_the_advice(self):
        code, out = run_over_tree(SCRIPT, {"lib/src/a.cpp": function_with("const int fd = ::open(path, O_RDONLY);  ")})
        self.assertEqual(code, 1, out)
        self.assertEqual(out, "lib/src/a.cpp:2: a file opened for reading by the system call outside the file layer: "
                              "const int fd = ::open(path, O_RDONLY);\n"
                              "check-reads: 1 plain or unbounded reads; read through qx::readFile, qx::readNeededFile "
                              "or qx::FileReader with the bound of the file's kind (qx/ReadBounds.h), check a path "
                              "handed to a library with qx::fitsBound and that bound, or give the "
                              "reason as `// plain read: <why>`\n")

    def test_a_tree_of_bounded_reads_through_the_file_layer_is_said_to_pass(self):
        code, out = run_over_tree(SCRIPT, {"lib/src/a.cpp": function_with(
            "ok = qx::readFile(path, bounds::SettingsFile, data);")})
        self.assertEqual(code, 0, out)
        self.assertEqual(out, "check-reads: every file read goes through the file layer, every whole read with a bound\n")

    def test_a_whole_read_whose_call_spans_lines_is_said_at_its_first_line(self):
        code, out = run_over_tree(SCRIPT, {"lib/src/a.cpp": function_with(
            "const QByteArray b = qx::readNeededFile(\n        path,\n        -1, words);")})
        self.assertEqual(code, 1, out)
        self.assertEqual(out.splitlines()[0], "lib/src/a.cpp:2: a whole read given a bound that admits any size: "
                                              "const QByteArray b = qx::readNeededFile(")

    def test_a_size_check_counts_on_the_librarys_line_and_the_three_lines_before_it_only(self):
        check = "if (!qx::fitsBound(path, bounds::Picture)) return;"
        read = "QImageReader reader(path);"
        # (name, the file's text, the line of the read listed, or None when the file passes)
        for name, text, listed in (
                ("three lines before", function_with(check + "\n    step();" * 2 + "\n    " + read), None),
                ("four lines before", function_with(check + "\n    step();" * 3 + "\n    " + read), 6),
                ("on the file's first line, the read on the next", check + "\n" + read + "\n", None),
                ("on the line after the read", function_with(read + "\n    " + check + "\n    step();"), 2),
                ("four lines before the read on the file's last line, with no line end",
                 check + "\n    step();" * 3 + "\n" + read, 5)):
            with self.subTest(name):
                code, out = run_over_tree(SCRIPT, {"lib/src/a.cpp": text})
                self.assertEqual(code, 0 if listed is None else 1, out)
                if listed is not None:
                    self.assertEqual(out.splitlines()[0],
                                     f"lib/src/a.cpp:{listed}: {BY_A_LIBRARY.format('a picture reader')}: {read}")

    def test_the_file_layers_own_reads_are_checked_for_bounds_too(self):
        code, out = run_over_tree(SCRIPT, {"platform/db/src/FileLayer.cpp": function_with("QByteArray b = f.readAll();"),
                                           "platform/db/CMakeLists.txt": "# a target\n"})
        self.assertEqual(code, 1, out)
        self.assertIn("platform/db/src/FileLayer.cpp:2: a device read whole with no bound", out)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
