#pragma once
// Writing a long transaction's changed pages before its commit.
namespace qx::db {

class Connection;

// Writes the pages the connection's open write transaction changed to the database file now
// (encrypted, as every page on disk is), instead of all of them at the commit: a transaction of
// many rows can write its pages a part at a time between other work, and its commit then has
// only the last part to write, and the pages written leave the connection's page cache, so that
// the transaction holds in memory only the part it has not written. The transaction stays one: nothing is committed, and a rollback
// still undoes everything. From the first page written until the transaction ends, other
// connections to the file wait as they wait for a commit (the client has one connection to a file
// on its thread). Nothing happens outside a write transaction, or while another connection reads
// the file (the commit writes those pages then). Raises Error when the file cannot be written.
void writeChangedPages(Connection &conn);

}  // namespace qx::db
