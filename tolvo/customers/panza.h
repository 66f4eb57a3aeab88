// The customer forms as data, in the tools module's form tables: layout "0" the full form,
// "1" the fiscal form, "2" the short form.
#pragma once
#include <span>

#include "tolvo/base/form.h"

namespace tolvo::cli {

// The items of layout MODO (empty for any other layout).
std::span<const FormItem> layout(char modo);
// The three forms by name, with a routine that declares a blank edit buffer: what the tests
// walk against the screen.
std::span<const FormEntry> customerForms();

// The register's one-field boxes: the points (MO_PU) and the search (BUSCA23), with the
// routine that declares the search's answer.
extern const Form kPuntajeForm;
extern const Form kSearchForm;
void declareSearch();

}  // namespace tolvo::cli
