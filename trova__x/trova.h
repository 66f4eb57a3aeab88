// The equivalence-table program: keeps trova__x, the table that translates the suite's
// insurer, account and payment-form codes into Kestrum codes.
#pragma once
#include <optional>
#include <string>

#include "tolvo/base/bind/tables.h"

namespace trova {

namespace db = tolvo::db;  // the application's one table wrapper

// One run: without VER fills the table, with VER (any value) browses it. Returns 0.
int MAIN(const std::optional<std::string>& VER);

// Adds a row for every insurer, customer account and card, cash or current-account payment
// form that the table lacks, then sets the type text of every row of the five kinds.
// trova__x must be open exclusively and current, ordered on id_tipo+id_pelago.
void FILL();

// The full-screen browse of trova__x (current, ordered) where the Kestrum codes are typed.
void VER_TABLA();

}  // namespace trova
