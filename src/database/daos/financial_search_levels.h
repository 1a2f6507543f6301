#pragma once

class Database;

// Where the money ledger's full-text table (financial_search_text) keeps its bulk.
//
// The engine keeps the words in segments by level and folds a level's segments into one of the
// next level, all at once, inside the statement that adds the level's sixteenth. A row adds a
// small segment at level 0, so level n fills every 16^n commits; the words found in nearly every
// row (the kinds of entry, the commonest names) have lists as long as the ledger, and a fold that
// takes in the segment holding them rewrites them whole. A fill leaves that bulk in a dozen
// segments at level 0: the next few bills fold it inside their own commits (seconds at a large
// shop, every other bill waiting behind the write), and again at level 1, 2 and so on.
//
// Settled, the bulk is one segment on a level no run of bills fills: the bills' segments fold
// among themselves on the levels below, each fold as small as the bills it takes in.
namespace financial_search_levels {

// The level the bulk is put on: 16^kBulkLevel bills' segments would be needed to reach it.
constexpr int kBulkLevel = 8;
// Below this many leaf blocks below kBulkLevel, the table is left as it is (a young shop's words
// fold cheaply where they are).
constexpr long long kSettleBlocks = 1000;

// Folds every segment into one and puts it on kBulkLevel, when nothing is there yet and the
// segments below hold at least `leastBlocks` leaf blocks; says whether it did. Inside the caller's
// transaction (or a savepoint of it); the words and rows found are the same before and after.
bool settle(Database& db, long long leastBlocks = kSettleBlocks);

// The same kept short, for the background's fill, which puts the rows in a step at a time (each
// step's commit a segment on level 0). One call, before each step's rows and once they are all in
// (`allIn`), does at most one short share and says whether it did any: the sixteen segments a
// level 0 holds at most folded into one on level 1 as a write of their own (the fold the next
// commit would make inside a step); a level 1 nearly full, or every level below kBulkLevel once
// the rows are all in (and hold at least `leastBlocks` leaf blocks), moved up onto kBulkLevel as
// they stand, the levels already there moved further up, their order of age kept. So no fold ever
// takes in more than sixteen steps' words, and the bulk ends where settle() would put it, in some
// segments on the levels from kBulkLevel up rather than one. Inside the caller's transaction.
bool tidyStep(Database& db, bool allIn, long long leastBlocks = kSettleBlocks);

} // namespace financial_search_levels
