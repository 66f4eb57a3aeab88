// The customer table's eight orders. The register and the pick-lists select them by number;
// the number is the place of the bag in the sequence the register attaches them in.
#pragma once
#include <string>

namespace tolvo::cli {

constexpr const char* kTable = "reg_afi";
constexpr const char* kAlias = "REG_AFI";
constexpr int kOrders = 8;
// Order n (1 to 8) lives in bag kBags[n - 1].
constexpr const char* kBags[kOrders] = {"reg_afi2", "reg_afi4", "reg_afi1", "reg_afi3",
                                        "reg_afi5", "reg_afi6", "reg_afi7", "reg_afi8"};
constexpr int kNumberOrder = 2, kFileNumberOrder = 5, kCardOrder = 7, kDocumentOrder = 8;
constexpr const char* kCardField = "TAR_AFINI";

// Whether the current table has the affinity-card field (optional: older tables lack it,
// and then the card's bag, too).
bool hasCard();
// Attaches the eight bags to the table just opened in the current area, in their sequence
// (the card's only where the table has the card); the first customer of order 1 becomes
// current.
void attachBags();
// Attaches, at the end of the order list, any of the eight bags the current area lacks, so
// that a write keeps every order current; the controlling order and the record stay.
void completeBags();
// Selects order N by its bag; false (nothing changes) when that bag is not attached.
bool selectOrder(int n);
// The number (1 to 8) of the controlling order, 0 when it is none of the eight.
int currentOrder();

// Where the table stands, to come back to it: a record, or the end-of-file position that
// stands for a new customer. Coming back to the end-of-file position goes there again rather
// than to the record number it had: another workstation may have appended since.
struct Spot {
  bool eof = false;
  long rec = 0;
};
Spot here();
void backTo(const Spot& s);
void goNew();  // the end-of-file position (a new customer)

}  // namespace tolvo::cli
