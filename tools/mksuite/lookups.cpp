// The look-ups' tables, from a random stream of their own: the tables the export reads keep
// their records and values.
#include "tools/mksuite/lookups.h"

#include <filesystem>
#include <functional>
#include <string>
#include <variant>
#include <vector>

#include "tools/mksuite/own_stream.h"
#include "xbase/core/date.h"
#include "xbase/core/error.h"
#include "xbase/core/numeric.h"
#include "xbase/table/dbf.h"
#include "xbase/table/workarea.h"

namespace mksuite {

namespace {
// Given to OwnStream in genLookups as the salt of the look-ups' own random stream.
constexpr uint64_t kSalt = 0x4c4f4f4b;  // "LOOK"

using Cell = std::variant<std::string, double>;
using Rows = std::vector<std::vector<Cell>>;

// Creates NAME with structure S and appends one record per row, matching cells to fields by
// position. A text cell is set as text and a double as a number. Cells past the structure's end
// are ignored, and fields past a short row's end keep what append left in them. An empty Rows
// still creates the table, with no records; this happens to cuites when no customer has a CUIT.
void table(Context& ctx, const std::string& name, const Structure& s, const Rows& rows) {
  auto t = ctx.createTable(name, s);
  for (const auto& row : rows) {
    t->append();
    // Both bounds hold, so a row may be shorter or longer than the structure without reading past
    // either.
    for (std::size_t i = 0; i < row.size() && i < s.size(); ++i) {
      if (const auto* text = std::get_if<std::string>(&row[i])) t->set(s[i].name, *text);
      else t->set(s[i].name, std::get<double>(row[i]));
    }
  }
  // Closed here so that the indexBag calls that follow each table run on a finished file.
  t->close();
}

// Rewrites TABLE with EXTRA fields after its own; FILL gives each record's extra values
// (record number from 1). The table's own fields keep their values.
void extend(const std::string& name, const Structure& extra,
            const std::function<std::vector<Cell>(long, xb::WorkArea&)>& fill) {
  // extend reads the whole table into memory first (field specs, every record's values, and the
  // extra cells FILL returns). Only then does it recreate the file under the same name, so nothing
  // is read from the file after dbCreate.
  std::vector<xb::FieldSpec> specs;
  std::vector<std::vector<xb::Value>> old;
  std::vector<std::vector<Cell>> added;
  {
    // A zero area number is taken as the file being open elsewhere, and it stops the rewrite
    // before anything is changed.
    const int n = xb::useArea(name, {}, false, true);
    if (n == 0) throw xb::heldElsewhere(name + ".dbf");
    xb::WorkArea& a = xb::area(n);
    for (int i = 1; i <= a.fieldCount(); ++i) {
      const auto& f = a.fieldInfo(i);
      specs.push_back({f.name, f.type, f.len, f.dec});
    }
    // FILL runs while the area sits on record r, so it can read that record's own fields through
    // the WorkArea, as the lambdas below do with a.get.
    for (long r = 1; r <= static_cast<long>(a.lastRec()); ++r) {
      a.goTo(static_cast<uint32_t>(r));
      std::vector<xb::Value> row;
      for (int i = 1; i <= a.fieldCount(); ++i) row.push_back(a.get(i));
      old.push_back(row);
      added.push_back(fill(r, a));
    }
    // The area must be closed before dbCreate writes a new file under the same name.
    a.close();
  }
  // The original field count: the table's own fields keep positions 1..own, and extra field i goes
  // to own+i+1.
  const std::size_t own = specs.size();
  // Extra fields are appended in the order given, after the table's own fields, which keep their
  // specs.
  for (const FieldDef& f : extra) specs.push_back({f.name, f.type, f.len, f.dec});
  xb::dbCreate(name, specs);
  const int n = xb::useArea(name, {}, false, true);
  xb::WorkArea& a = xb::area(n);
  // Records are rebuilt in their old order, so record r of the new file holds record r's old
  // values and the cells FILL returned for r.
  for (std::size_t r = 0; r < old.size(); ++r) {
    a.appendBlank();
    for (std::size_t i = 0; i < own; ++i) a.put(static_cast<int>(i + 1), old[r][i]);
    // If FILL returns fewer cells than EXTRA has fields, the remaining extra fields stay as
    // appendBlank left them. Numbers take the extra field's own length and decimals, so ULTSAL
    // keeps two decimals.
    for (std::size_t i = 0; i < added[r].size(); ++i) {
      const FieldDef& f = extra[i];
      const int pos = static_cast<int>(own + i + 1);
      if (const auto* text = std::get_if<std::string>(&added[r][i])) a.put(pos, xb::Value::text(*text));
      else a.put(pos, xb::Value::number(std::get<double>(added[r][i]), f.len, f.dec));
    }
  }
  a.close();
}

// Whole-number text of width w, zero decimals, used for the 4-place plan and laboratory codes and
// the 2-place branch number.
std::string num(double v, int w) { return xb::strNumber(v, w, 0); }

// A CUIT without its dashes.
std::string digitsOf(const std::string& cuit) {
  // Drops every '-' and keeps all other characters, so "20-12345678-9" becomes "20123456789",
  // which fills the 11-character CUIT fields of glns and cuites. Text without dashes comes back
  // unchanged.
  std::string out;
  for (char c : cuit)
    if (c != '-') out += c;
  return out;
}

// Each filt_* table pairs a filter id with one member code, and its key puts str(filtro,3) first,
// so a seek on the filter id lists that filter's members. Every filter id used in them has a row
// in filtros.
void filters(Context& ctx) {
  // Filter 12 lists two laboratories, two departments, two families and three monodrugs;
  // filter 997 the monodrugs whose products do not need the prescriber's licence.
  table(ctx, "filt_la", {{"FILTRO", 'N', 3}, {"LABORA", 'N', 4}}, {{12.0, 1.0}, {12.0, 3.0}, {40.0, 2.0}});
  ctx.indexBag("filt_la", "filt_la", {{"filt_la", "str(filtro,3)+str(labora,4)", ""}});
  table(ctx, "filt_de", {{"FILTRO", 'N', 3}, {"DEPTO", 'N', 4}}, {{12.0, 1.0}, {12.0, 2.0}, {40.0, 5.0}});
  ctx.indexBag("filt_de", "filt_de", {{"filt_de", "str(filtro,3)+str(depto,4)", ""}});
  table(ctx, "filt_fa", {{"FILTRO", 'N', 3}, {"FAMILIA", 'N', 5}}, {{12.0, 1.0}, {12.0, 4.0}});
  ctx.indexBag("filt_fa", "filt_fa", {{"filt_fa", "str(filtro,3)+str(familia,5)", ""}});
  table(ctx, "filt_mo", {{"FILTRO", 'N', 3}, {"MONODROGA", 'N', 5}},
        {{12.0, 2.0}, {12.0, 5.0}, {12.0, 9.0}, {997.0, 3.0}, {997.0, 7.0}});
  ctx.indexBag("filt_mo", "filt_mo", {{"filt_mo", "str(filtro,3)+str(monodroga,5)", ""}});
  table(ctx, "filtros",
        {{"ID_FILTRO", 'N', 3}, {"NOM_FILTRO", 'C', 30}, {"IOE", 'C', 1}, {"QUE_TABLAS", 'C', 4}},
        {{12.0, std::string("LABORATORIOS PROPIOS"), std::string("I"), std::string("LD")},
         {40.0, std::string("SIN PERFUMERIA"), std::string("E"), std::string("LD")},
         {997.0, std::string("PSICOFARMACOS SIN MATRICULA"), std::string("E"), std::string("M")}});
}

// The plans: their prescriber and affiliate registries, licence prefixes and clinics
// registry, formulary kind, notes and the codes that suspend them.
void plans() {
  // plans() adds the extra columns to liquida from each record's number r, so the values vary by
  // position. PAD_MED is "MEDICOS1" for odd r, "MEDICOS1/O" when r is a multiple of 4, and empty
  // for r = 2, 6, 10 and so on. VADEMEC cycles I, M, E for r = 1, 2, 3. ANOTA is set only on
  // record 2 and FAM_RECH only on record 5.
  extend("liquida",
         {{"CODIGO", 'N', 4}, {"FAM_ADVE", 'C', 90}, {"PAD_MED", 'C', 12}, {"PAD_AFI", 'C', 12},
          {"VADEMEC", 'C', 1}, {"ANOTA", 'C', 10}, {"FAM_RECH", 'C', 120}, {"MANDATARIA", 'C', 20},
          {"PADRON", 'C', 4}, {"COD_PLAN", 'C', 4}, {"XCOMEN", 'M', 10}},
         [](long r, xb::WorkArea& a) -> std::vector<Cell> {
           // CODIGO copies the plan's own ID_LIQ, and COD_PLAN below is the same number as 4-place
           // text.
           const double codigo = a.get("ID_LIQ").num;
           std::string adve = "MN MP";
           // Padding to 80 places the clinics registry name at columns 81–90 of the 90-character
           // FAM_ADVE. It is filled on every third record, blank on the rest.
           adve.resize(80, ' ');
           adve += r % 3 == 0 ? "CLINICAS1 " : "          ";
           return {codigo,
                   adve,
                   std::string(r % 2 ? "MEDICOS1" : r % 4 == 0 ? "MEDICOS1/O" : ""),
                   std::string(r % 2 ? "AFILIA1/I" : ""),
                   std::string(r % 3 == 0 ? "E" : r % 3 == 1 ? "I" : "M"),
                   std::string(r == 2 ? "25" : ""),
                   std::string(r == 5 ? "07 11" : ""),
                   std::string(r % 2 ? "MANDATARIA NORTE" : "MANDATARIA SUR"),
                   "P" + std::string(r < 10 ? "00" : r < 100 ? "0" : "") + std::to_string(r),
                   num(codigo, 4),
                   std::string("Plan ") + num(codigo, 4) + ": receta con troquel y firma del medico."};
         });
}

// The pick-list tables of the entry screens.
void pickTables(Context& ctx) {
  using S = std::string;
  // Each pick-list table is created with fixed rows, and only some get an index bag right after,
  // since indexBag needs the table's fields to exist.
  table(ctx, "vadetmp",
        {{"DESCRIP", 'C', 30}, {"DESCU", 'N', 9, 3}, {"RECAR", 'N', 9, 3}, {"MONTOF", 'N', 9, 3},
         {"PRECIO", 'N', 12, 2}, {"STOCK", 'N', 6}, {"TOTAL", 'N', 12, 2}, {"NOM_LAB", 'C', 20},
         {"NUM_LAB", 'N', 4}, {"OBS", 'C', 20}, {"ESTADO", 'C', 1}, {"TIPO", 'C', 1}, {"CODIGO", 'N', 7}},
        {{S("IBUPROFENO 400 X 20"), 40.0, 0.0, 0.0, 1520.5, 12.0, 912.3, S("LAB SUR"), 3.0, S(""), S("A"), S("I"), 1007.0},
         {S("AMOXICILINA 500 X 16"), 50.0, 0.0, 0.0, 3310.0, 4.0, 1655.0, S("LABORATORIO ANDINO"), 1.0, S(""), S("A"), S("I"), 1014.0},
         {S("ENALAPRIL 10 X 30"), 70.0, 0.0, 150.0, 2100.0, 9.0, 630.0, S("LAB NORTE"), 2.0, S("CRONICO"), S("A"), S("I"), 1021.0}});
  table(ctx, "grupos", {{"NOMBRE", 'C', 30}, {"GRUPO", 'N', 2}, {"SUBGRUPO", 'N', 2}},
        {{S("ANALGESICOS"), 1.0, 1.0}, {S("ANTIBIOTICOS"), 2.0, 1.0}, {S("CARDIOLOGIA"), 3.0, 2.0}});
  ctx.indexBag("grupos", "grupos2", {{"grupos2", "upper(nombre)", ""}});
  table(ctx, "fla_stat", {{"NOMBRE", 'C', 30}, {"CAMPO", 'C', 10}},
        {{S("POR DEPARTAMENTO"), S("DEPTO")}, {S("POR LABORATORIO"), S("LABORA")}});
  table(ctx, "grup_liq", {{"NOMBRE", 'C', 30}, {"DATOS", 'C', 60}},
        {{S("PAMI"), S("   3    8    9")}, {S("OSDE"), S("   1    2")}});
  ctx.indexBag("grup_liq", "grup_liq", {{"grup_liq", "upper(nombre)", ""}});
  table(ctx, "grupo_fp", {{"GRUPO", 'C', 10}}, {{S("TARJETAS")}, {S("CONTADO")}});
  ctx.indexBag("grupo_fp", "grupo_fp", {{"grupo_fp", "grupo", ""}});
  table(ctx, "mandata", {{"MANDATARIA", 'C', 20}}, {{S("MANDATARIA NORTE")}, {S("MANDATARIA SUR")}});
  ctx.indexBag("mandata", "mandata", {{"mandata", "mandataria", ""}});
  // The suppliers' delivery points, under the supplier's CUIT without dashes as the GLN
  // list seeks it: two of the first supplier's, one of the second's.
  const Supplier& sud = ctx.suppliers.at(0);
  // at() throws if the context has fewer than two suppliers, so the GLN rows need at least two.
  const Supplier& monroe = ctx.suppliers.at(1);
  table(ctx, "glns",
        {{"GLN", 'C', 13}, {"CUIT", 'C', 11}, {"DIRECCION", 'C', 25}, {"NUMERO", 'C', 6},
         {"LOCALIDAD", 'C', 20}, {"PROVINCIA", 'C', 15}, {"RAZON", 'C', 30}},
        {{S("7790000000017"), digitsOf(sud.cuit), S("RUTA 8"), S("1200"), S("PILAR"), S("BUENOS AIRES"), sud.nombre},
         {S("7790000000024"), digitsOf(sud.cuit), S("AV. SAN MARTIN"), S("455"), S("CORDOBA"), S("CORDOBA"), sud.nombre},
         {S("7790000000031"), digitsOf(monroe.cuit), S("CALLE 5"), S("10"), S("LA PLATA"), S("BUENOS AIRES"), monroe.nombre}});
  // Key cuit+gln, so a seek on a dashless supplier CUIT lands on that supplier's delivery points
  // in GLN order: two for the first supplier, one for the second.
  ctx.indexBag("glns", "glns", {{"gln", "cuit+gln", ""}});
  table(ctx, "facaf_p", {{"PROVINCIA", 'C', 20}, {"CODIGO", 'C', 2}},
        {{S("BUENOS AIRES"), S("01")}, {S("CORDOBA"), S("04")}, {S("SANTA FE"), S("21")}});
  table(ctx, "tipo_rec", {{"TIPO", 'C', 20}, {"CODIGO", 'C', 5}, {"PLAN", 'C', 20}, {"PADRON", 'C', 4}, {"COD_PLAN", 'C', 4}},
        {{S("RECETA COMUN"), S("1"), S("GENERAL"), S("P001"), S("   1")},
         {S("RECETA CRONICA"), S("2"), S("GENERAL"), S("P001"), S("   1")},
         {S("RECETA ONCOLOGICA"), S("7"), S("ESPECIAL"), S("P003"), S("   3")}});
  table(ctx, "seccion", {{"NOMBRE", 'C', 20}, {"PUESTOS", 'C', 20}},
        {{S("MOSTRADOR"), S("1 2 3")}, {S("PERFUMERIA"), S("4")}});
  table(ctx, "tipogast", {{"NOMBRE", 'C', 20}, {"ID_TIPO", 'N', 3}},
        {{S("LIMPIEZA"), 1.0}, {S("LIBRERIA"), 2.0}, {S("SERVICIOS"), 3.0}});
  ctx.indexBag("tipogast", "tipogas2", {{"tipogas2", "upper(nombre)", ""}});
  table(ctx, "catalogo", {{"NOMBRE", 'C', 20}, {"ID_CAT", 'N', 2}, {"NOM_CORTO", 'C', 5}},
        {{S("MEDICAMENTOS"), 1.0, S("MED")}, {S("ACCESORIOS"), 2.0, S("ACC")}});
  // One bag with two orders on catalogo, by number and by name.
  ctx.indexBag("catalogo", "catalogo", {{"id_cat", "str(id_cat,2)", ""}, {"nombre", "upper(nombre)", ""}});
  table(ctx, "mat_pbm", {{"NUMERO", 'N', 4}, {"LUGAR", 'C', 20}, {"LETRA_PROV", 'C', 1}, {"CODIGO", 'C', 3}},
        {{1.0, S("NACIONAL"), S("N"), S("MN")}, {2.0, S("BUENOS AIRES"), S("B"), S("MP")}});
  ctx.indexBag("mat_pbm", "mat_pbm", {{"mat_pbm", "upper(lugar)", ""}});
  table(ctx, "agrupa", {{"DESCRIP", 'C', 20}, {"ID_AGRUPA", 'N', 2}},
        {{S("VENTA LIBRE"), 1.0}, {S("BAJO RECETA"), 2.0}});
  ctx.indexBag("agrupa", "agrupa2", {{"agrupa2", "upper(descrip)", ""}});
  table(ctx, "tipo_anu", {{"ID_CONCEPT", 'N', 3}, {"NOMBRE", 'C', 20}, {"ANULA_COB", 'C', 1}, {"SOLO_LIQ", 'C', 1}},
        {{1.0, S("ERROR DE CARGA"), S("S"), S("N")}, {2.0, S("DEVOLUCION"), S("N"), S("S")}});
  ctx.indexBag("tipo_anu", "tipo_an1", {{"tipo_an1", "id_concept", ""}});
  table(ctx, "pbms", {{"NOMBRE", 'C', 20}}, {{S("Farmalink")}, {S("Imed")}});
  table(ctx, "criterio", {{"ID_CRI", 'C', 30}}, {{S("STOCK MINIMO")}, {S("ROTACION")}});
  table(ctx, "localida", {{"LOCALIDAD", 'C', 20}}, {{S("CORDOBA")}, {S("LA PLATA")}, {S("ROSARIO")}});
  ctx.indexBag("localida", "localida", {{"localida", "upper(localidad)", ""}});
  table(ctx, "concepto", {{"DESCRIP", 'C', 20}, {"S_O_R", 'C', 1}, {"ID_CONCEPT", 'N', 3}},
        {{S("GASTOS BANCARIOS"), S("R"), 4.0}, {S("INTERESES"), S("S"), 7.0}, {S("ALQUILER"), S("R"), 12.0}});
  ctx.indexBag("concepto", "concepto", {{"id", "id_concept", ""}, {"descrip", "upper(descrip)", ""}});
  // Perception rates of the first two customers with a CUIT, sought without dashes.
  Rows rates;
  // Customers are taken in the context's order, skipping those without a CUIT. The first one kept
  // gets "3,5", the second "1,75", and the loop stops at two. With one CUIT customer the table has
  // one row; with none it has no rows.
  for (const Customer& c : ctx.customers) {
    if (c.cuit.empty()) continue;
    rates.push_back({digitsOf(c.cuit), S(rates.empty() ? "3,5" : "1,75")});
    if (rates.size() == 2) break;
  }
  table(ctx, "cuites", {{"CUIT", 'C', 11}, {"ALICUOTA", 'C', 6}}, rates);
  ctx.indexBag("cuites", "cuites", {{"cuit", "cuit", ""}});
  // Orders the pick lists use on the suite's own tables.
  ctx.indexBag("entidad", "entidad", {{"nombre", "upper(nombre)", ""}});  // beside its "id"
  ctx.indexBag("deptos", "desdepto", {{"desdepto", "upper(desdepto)", ""}});
  ctx.indexBag("cta_mad", "cta_mad2", {{"cta_mad2", "upper(nombre)", ""}});
  ctx.indexBag("fpago", "fpago2", {{"fpago2", "upper(descf)", ""}});
  ctx.indexBag("proveenc", "proveen2", {{"proveen2", "upper(nombre)", ""}});
}

// The look-up tables of the product panel with the code columns the pick lists show.
void productLookups() {
  // Each extend copies an existing field of the same record into the new column. laborats gets its
  // number as 4-place text instead of a number, and calles gets NOM_BUSCAR equal to NOM_GRABAR.
  extend("mono", {{"NUM", 'N', 5}}, [](long, xb::WorkArea& a) -> std::vector<Cell> {
    return {a.get("MONODROGA").num};
  });
  extend("familias", {{"COD_FAM", 'N', 5}}, [](long, xb::WorkArea& a) -> std::vector<Cell> {
    return {a.get("FAMILIA").num};
  });
  extend("laborats", {{"NUM", 'C', 4}}, [](long, xb::WorkArea& a) -> std::vector<Cell> {
    return {num(a.get("LABORA").num, 4)};
  });
  extend("calles", {{"NOM_BUSCAR", 'C', 35}}, [](long, xb::WorkArea& a) -> std::vector<Cell> {
    return {a.get("NOM_GRABAR").str};
  });
  // The claims' items with the period they were presented for; the accounts with their
  // sub-accounts and last balance.
  extend("presitem", {{"PERIODO", 'C', 6}}, [](long, xb::WorkArea& a) -> std::vector<Cell> {
    // dtos gives year, month and day as digits, and the first six keep year and month. A record
    // with no date (jd zero) gets an empty PERIODO.
    const xb::Value f = a.get("FECHA_PRES");
    return {f.jd ? xb::dtos(f.jd).substr(0, 6) : std::string()};
  });
  extend("cta_enc", {{"SUBCTA", 'N', 8}, {"ULTSAL", 'N', 12, 2}}, [](long r, xb::WorkArea&) -> std::vector<Cell> {
    // SUBCTA cycles 1, 2, 0 over the records. ULTSAL is (r·1250 mod 9000)/4: r = 1 gives 312.5,
    // and r = 8 gives 10000 mod 9000 = 1000, then 250.
    return {static_cast<double>(r % 3), static_cast<double>(r * 1250 % 9000) / 4};
  });
  extend("sucursal", {{"NOMBRE", 'C', 20}}, [](long, xb::WorkArea& a) -> std::vector<Cell> {
    return {"SUCURSAL " + num(a.get("ID_SUC").num, 2)};
  });
}

// The plans' own member and prescriber lists, and the registries under the data root.
void registries(Context& ctx) {
  using S = std::string;
  // LIQ holds the plan number in four places ("   1"), so the liq+… keys group members by plan.
  table(ctx, "af_item", {{"LIQ", 'C', 4}, {"NUM_AFI", 'C', 20}, {"NOMBRE", 'C', 30}},
        {{S("   1"), S("100200"), S("GARCIA JUAN")}, {S("   1"), S("100300"), S("LOPEZ ANA")},
         {S("   3"), S("15012345678900"), S("TORRES LUIS")}});
  ctx.indexBag("af_item", "af_item", {{"af_item", "liq+upper(nombre)", ""}});
  ctx.indexBag("af_item", "af_item2", {{"af_item2", "liq+num_afi", ""}});
  table(ctx, "me_item", {{"NUM_MAT", 'C', 10}, {"NOMBRE", 'C', 30}},
        {{S("1234"), S("DRA. PEREZ MARTA")}, {S("5678"), S("DR. GOMEZ PEDRO")}});
  ctx.indexBag("me_item", "me_item", {{"me_item", "num_mat", ""}});
  ctx.indexBag("me_item", "me_item2", {{"me_item2", "upper(nombre)", ""}});

  // The registries go in AFILIADO, MEDICOS and CLINICAS under PLG in the suite's directory;
  // create_directories does not fail when they already exist. The file names match the registry
  // names that plans() writes into liquida.
  const std::filesystem::path root = ctx.dir / "PLG";
  for (const char* d : {"AFILIADO", "MEDICOS", "CLINICAS"}) std::filesystem::create_directories(root / d);
  // The same path string serves as the table name and as its bag name.
  auto at = [&](const char* d, const std::string& name) { return (root / d / name).string(); };
  table(ctx, at("AFILIADO", "afilia1"), {{"NUM_AFI", 'C', 20}, {"NOM_AFI", 'C', 40}, {"OBS", 'C', 40}},
        {{S("100200"), S("GARCIA JUAN CARLOS"), S("")}, {S("100300"), S("LOPEZ ANA MARIA"), S("CREDENCIAL VENCIDA")},
         {S("200100"), S("TORRES LUIS"), S("")}});
  ctx.indexBag(at("AFILIADO", "afilia1"), at("AFILIADO", "afilia1"),
               {{"num_afi", "num_afi", ""}, {"nom_afi", "upper(nom_afi)", ""}});
  table(ctx, at("MEDICOS", "medicos1"),
        {{"NOMBRE", 'C', 30}, {"MAT_N", 'C', 10}, {"MAT_P", 'C', 10}, {"CODIGO", 'C', 8}, {"OBS", 'C', 40}},
        {{S("GOMEZ PEDRO"), S("1234"), S(""), S("CL01"), S("")},
         {S("PEREZ MARTA"), S(""), S("5678"), S(""), S("SOLO CRONICOS")},
         {S("RUIZ ELENA"), S(""), S(""), S(""), S("")},
         {S("SIN MATRICULA"), S("9999999999"), S(""), S(""), S("")}});
  ctx.indexBag(at("MEDICOS", "medicos1"), at("MEDICOS", "medicos1"), {{"nombre", "upper(nombre)", ""}});
  table(ctx, at("CLINICAS", "clinicas1"), {{"NOMBRE", 'C', 30}, {"COD_CLI", 'C', 8}},
        {{S("SANATORIO CENTRAL"), S("  CL0001")}, {S("CLINICA DEL SOL"), S("  CL0002")}});
  ctx.indexBag(at("CLINICAS", "clinicas1"), at("CLINICAS", "clinicas1"), {{"nombre", "upper(nombre)", ""}});
}
}  // namespace

// Order matters: liquida's bags come after plans() because codigo and mandataria exist only once
// extend has added them. Likewise, the mono, familias, laborats, calles, sucursal, presitem and
// cta_enc bags come after productLookups() rewrote those tables.
void genLookups(Context& ctx) {
  OwnStream stream(ctx, kSalt);
  filters(ctx);
  plans();
  ctx.indexBag("liquida", "liquida1", {{"liquida1", "str(id_liq,4)", ""}});
  ctx.indexBag("liquida", "liquida",
               {{"codigo", "str(codigo,4)", ""}, {"descrip", "upper(descrip)", ""},
                {"mandata", "upper(mandataria)+upper(descrip)", ""}});
  pickTables(ctx);
  productLookups();
  ctx.indexBag("mono", "mono1", {{"mono1", "monodroga", ""}});
  // By name too: the monodrug lists are browsed in name order, so that typing ahead seeks a name.
  ctx.indexBag("mono", "mono2", {{"mono2", "upper(mono)", ""}});
  ctx.indexBag("familias", "familia1", {{"familia1", "str(familia,5)", ""}});
  ctx.indexBag("familias", "familia2", {{"familia2", "upper(nombre)", ""}});
  ctx.indexBag("laborats", "laborats", {{"laborats", "str(labora,4)", ""}, {"nombre", "upper(nombre)", ""}});
  // calles2 is built again because extend replaced the calles file, and calles1 orders the new
  // NOM_BUSCAR column.
  ctx.indexBag("calles", "calles2", {{"calles2", "nom_grabar", ""}});
  ctx.indexBag("calles", "calles1", {{"calles1", "upper(nom_buscar)", ""}});
  ctx.indexBag("sucursal", "sucursal", {{"sucursal", "str(id_suc,2)", ""}});
  ctx.indexBag("presitem", "presitem", {{"presitem", "id_pres", ""}});
  ctx.indexBag("cta_enc", "cta_enc", {{"cuenta", "cuenta+str(subcta,8)", ""}, {"nombre", "upper(nombre)", ""}});
  ctx.indexBag("provemov", "cod_fec", {{"cod_fec", "codigo+dtos(fechax)", ""}});
  registries(ctx);
}

}  // namespace mksuite
