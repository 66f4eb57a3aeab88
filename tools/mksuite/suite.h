// mksuite: builds a pharmacy working directory with the suite's tables, the export's
// interface tables and seeded random data. One generator per family of tables; they run in
// a fixed order and later ones refer to what earlier ones made through the context.
#pragma once
#include <cstdint>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "xbase/table/dbf.h"

namespace mksuite {

enum class Size { Tiny, Small, Medium, Large };

// One field of a table structure: name, type letter (C N D L M), width, decimals.
struct FieldDef {
  std::string name;
  char type = 'C';
  int len = 10;
  int dec = 0;
};
using Structure = std::vector<FieldDef>;
// The same fields as the table layer creates them.
std::vector<xb::FieldSpec> fieldSpecs(const Structure& structure);

// One order of an index bag: tag name, key expression, optional FOR condition.
struct TagDef {
  std::string name;
  std::string key;
  std::string forCond;
};

// A table being filled: records are appended one after another and written as they go
// (large sizes never hold a table in memory). Field names are case-blind.
class TableWriter {
 public:
  virtual ~TableWriter() = default;
  virtual void append() = 0;  // a new blank record becomes current
  virtual void set(std::string_view field, std::string_view text) = 0;
  virtual void set(std::string_view field, double number) = 0;
  virtual void setDate(std::string_view field, int32_t julian) = 0;
  virtual void setLogical(std::string_view field, bool value) = 0;
  virtual void close() = 0;  // flushes; also done by the destructor
};

// Master data that later generators refer to.
struct Department { int depto; std::string name; double iva; };
// CODVAR is the bar code, a number of 13 digits as the suite keeps it.
struct Product { std::string codigo; std::string descrip; int depto; double price; double codvar; };
struct Insurer { int id; std::string nombre; int mandataria; };
struct Plan { int num; std::string descrip; int idEnti; int idCos1; int idCos2; std::string cose2; std::string tipo; };
struct Customer { int cliente; std::string nombre; std::string cuit; std::string cuenta; };
struct Supplier { std::string codigo; std::string nombre; std::string cuit; };
struct Account { std::string cuenta; int id; std::string nombre; };
struct PaymentForm { char tipof; std::string fpago; std::string descf; };
// What the sale items sold of each product on each day of the period (every item line of
// compitem whose code is the product's, whatever its document type). The product statistics
// (day_stat, VENTAS_MES, ANT_1 .. ANT_12, MEF_mmyy) are all taken from it, as the suite's
// daily and monthly closings take them from the same items.
class DailySales {
 public:
  void reset(std::size_t products, int32_t firstDay, int32_t endDay);  // days firstDay .. endDay - 1
  void add(std::size_t product, int32_t day, int quantity);
  int on(std::size_t product, int32_t day) const;                  // 0 outside the period
  int between(std::size_t product, int32_t from, int32_t to) const;  // days from .. to - 1
  int32_t lastDay(std::size_t product) const;                       // 0 when it never sold
 private:
  std::vector<uint16_t> quantity_;  // product-major, one cell per day
  int32_t firstDay_ = 0;
  int days_ = 0;
};

struct SaleDoc { std::string compte; int numero; int32_t fecha; int ptoVta; double total; };

struct Context {
  std::filesystem::path dir;   // the working directory being built
  uint64_t seed = 1;
  Size size = Size::Tiny;
  int32_t today = 0;           // julian day of the run: Z closures and ranges are relative to it
  bool kestrum = false;        // --kestrum: template present, every trova__x row gets a code
  int purchaseFactor = 1;      // --purchases N: N times the size's supplier documents
  std::mt19937_64 rng;

  // Scale of the data: documents of sales, purchases per month, presentations per month.
  int saleDocuments = 0;
  int purchaseDocuments = 0;
  int presentations = 0;
  int32_t firstDay = 0;        // first day with sales (the period runs firstDay..today-1)

  std::vector<Department> departments;
  std::vector<Product> products;
  std::vector<Insurer> insurers;
  std::vector<Plan> plans;
  std::vector<Customer> customers;
  std::vector<Supplier> suppliers;        // proveenc (genPurchases)
  std::vector<Account> accounts;          // cta_mad (and cta_enc of the customers)
  std::vector<PaymentForm> paymentForms;  // fpago: cash, current account, cheque, cards
  std::vector<std::string> cardCodes;     // 4-character card codes used in payments
  std::vector<SaleDoc> sampleDocs;        // a sample of the sale documents (not all of them)
  std::vector<int> pointsOfSale;
  DailySales sold;                        // genSales

  // Random helpers on the seeded engine.
  int randInt(int lo, int hi);                // lo..hi inclusive
  double amount(double lo, double hi);        // two decimals
  bool chance(double p);
  template <class T> const T& pick(const std::vector<T>& v) { return v[static_cast<size_t>(randInt(0, static_cast<int>(v.size()) - 1))]; }

  // Creates TABLE (replacing it) with STRUCTURE and returns a writer positioned before
  // the first record.
  std::unique_ptr<TableWriter> createTable(const std::string& table, const Structure& structure);
  // Builds index bag BAG (file BAG.cdx) on TABLE with the given orders (replacing the bag).
  void indexBag(const std::string& table, const std::string& bag, const std::vector<TagDef>& tags);
  // Writes a small file (templates, memory files).
  void writeFile(const std::string& name, std::string_view bytes);
};

// A whole pharmacy: every generator below in its order (what main() makes in CTX.dir, the
// current directory, for CTX.today).
void genPharmacy(Context& ctx);

// The generators, in the order genPharmacy runs them: genMaster, genInterface, genSales,
// genPurchases, genClaims, genKestrum, then genCustomers, genProductPanel and genLookups.
void genMaster(Context& ctx);      // settings, counters, VAT, departments, products, insurers, plans, customers, accounts, payment forms
void genSales(Context& ctx);       // compenca, compitem, pagos, log_zeta, cie_lote
void genPurchases(Context& ctx);   // provemov, proveenc, compras
void genClaims(Context& ctx);      // presenca, presitem
void genKestrum(Context& ctx);     // rows of trova__x (codes when ctx.kestrum)
void genInterface(Context& ctx);   // trova_0 .. trova_7 and trova__x, empty (interface_tables.cpp)

// The check digit of a CUIT over its first ten digits (dashes skipped), by the suite's rule:
// weights 5 4 3 2 7 6 5 4 3 2, remainder of 11; 0 when the remainder is 0 or 1.
int cuitCheckDigit(std::string_view cuit);

// The calendar month of DAY as the monthly statistics name it: mm followed by yy ("1124").
std::string mmyy(int32_t day);
// The first day of the month MONTHS before the month of DAY (0: DAY's own month).
int32_t monthsBack(int32_t day, int months);

// The fields of producto that the export reads, from one product of the master data (master.cpp);
// the panel's fuller producto writes them the same way.
void productFields(TableWriter& t, const Product& p);

// The customer register's tables (customers.cpp): reg_afi's structure, the fields of one
// customer that the export does not read (drawn from a generator of their own), its eight
// bags; and genCustomers, run after the others: calles, acceso, acceso2 and fecha.
const Structure& customerStructure();
void customerDetails(Context& ctx, TableWriter& t, const Customer& c);
void customerBags(Context& ctx);
void genCustomers(Context& ctx);

// Structures of the sale tables compenca, compitem, pagos and log_zeta, and their bags
// (sales.cpp): tests build hand-made sales with them.
const Structure& salesStructure(const std::string& table);
void salesBags(Context& ctx);

// Traceability capture (traceability.cpp): the product's own code CODPROD, from a
// generator of its own.
class ProductCodeDraw {
 public:
  explicit ProductCodeDraw(const Context& ctx);
  std::string next(const Product& p);
 private:
  std::mt19937_64 rng_;
};

// Structures of the interface tables, in one place (interface_tables.cpp); the tests that
// lay down interface tables by hand take them from here too.
const Structure& interfaceStructure(const std::string& table);

}  // namespace mksuite
