// The customer register's tables: reg_afi as the register loads and writes it, with its eight
// bags, the street table calles, the operator and task tables and the business-date table.
//
// The export reads reg_afi too (name, document, CUIT, IBR and rate through reg_afi4), so the
// fields it reads keep the values master.cpp draws from the context's generator; everything
// else comes from a generator of its own per customer, which leaves the context's sequence
// (and so every other table) as it was.
#include <random>
#include <string>

#include "tolvo/base/acceso.h"
#include "tools/mksuite/suite.h"
#include "xbase/core/numeric.h"

namespace mksuite {
namespace {

const char* const kCalles[] = {"LOS TILOS", "SAN MARTIN", "BELGRANO", "RIVADAVIA", "MITRE", "SARMIENTO",
                               "LAS HERAS", "AV. COLON", "ESPANA", "ITALIA"};
const char* const kLocalidades[] = {"CENTRO", "VILLA NORTE", "BARRIO SUR", "LAS QUINTAS"};
const char* const kOcupaciones[] = {"DOCENTE", "COMERCIANTE", "JUBILADO", "EMPLEADO", "ESTUDIANTE", "MEDICO"};
const char* const kObrasSociales[] = {"OSDE", "PAMI", "IOMA", "SWISS MEDICAL", "GALENO", "OSECAC"};

// The customers' own generator: one per customer, from the run's seed and the number.
struct CustomerRng {
  std::mt19937_64 rng;
  CustomerRng(uint64_t seed, int cliente) : rng(seed * 1000003u + static_cast<uint64_t>(cliente) * 7919u + 15u) {}
  int upTo(int n) { return static_cast<int>(rng() % static_cast<uint64_t>(n)); }
  bool chance(int percent) { return upTo(100) < percent; }
  std::string digits(int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += static_cast<char>('0' + upTo(10));
    return s;
  }
};

template <std::size_t N>
const char* pick(CustomerRng& r, const char* const (&v)[N]) { return v[static_cast<std::size_t>(r.upTo(N))]; }

// A street of calles: two ranges per side, one zone each.
struct Tramo { const char* calle; int desde, hasta; const char* vereda; int zona; };
constexpr Tramo kTramos[] = {
    {"LOS TILOS", 1, 999, "IMPAR", 3},   {"LOS TILOS", 1, 999, "PAR", 4},
    {"SAN MARTIN", 1, 1500, "AMBAS", 1}, {"SAN MARTIN", 1501, 4000, "AMBAS", 2},
    {"BELGRANO", 1, 2000, "AMBAS", 1},   {"RIVADAVIA", 1, 800, "PAR", 5},
    {"RIVADAVIA", 1, 800, "IMPAR", 6},   {"RIVADAVIA", 801, 3000, "AMBAS", 0},
    {"MITRE", 100, 1200, "AMBAS", 2},    {"SARMIENTO", 1, 5000, "AMBAS", 7},
    {"LAS HERAS", 1, 2500, "AMBAS", 3},  {"AV. COLON", 1, 6000, "AMBAS", 8},
};

// Tasks of the register: 17 opens it, 77 deletes and recalls, 93 changes the points.
struct Tarea { int tarea; const char* palabra; const char* descrip; const char* perfilS; };
constexpr Tarea kTareas[] = {
    {0, "MAESTRA", "    Clave Maestra", ""},
    {17, "", "    Registro de Clientes", ""},
    {77, "BORRA", "    Borrar/Recuperar Clientes", "X"},
    {93, "PUNTO", "    Modificar Puntaje", "X"},
};

struct Operador { int num; const char* nombre; const char* perfiles; bool todo; };
constexpr Operador kOperadores[] = {
    {1, "ENCARGADA", "S", true}, {2, "VENDEDOR DE MOSTRADOR", "V", false}, {3, "CAJERA", "V", false}};

// Stores CRC_31 of the record just filled, as the suite's programs seal operator and task
// records.
void seal(TableWriter& t, const std::vector<tolvo::CrcField>& values) {
  t.set("CRC_31", static_cast<double>(tolvo::crc31(values)));
}

}  // namespace

const Structure& customerStructure() {
  static const Structure s = {
      {"CODCLI", 'N', 6},     {"NOMBRE", 'C', 30},    {"DOCUMENTO", 'C', 11}, {"CUIT", 'C', 13},
      {"IBR", 'C', 15},       {"TAR1", 'C', 10},      {"CUENTA", 'C', 6},     {"CALLE", 'C', 35},
      {"PUERTA", 'N', 5},     {"TIMBRE", 'C', 19},    {"ZONA", 'N', 2},       {"DIR", 'C', 40},
      {"LOCALIDAD", 'C', 20}, {"POSTAL", 'C', 8},     {"TEL", 'C', 20},       {"TEL_L", 'C', 15},
      {"TEL_C", 'C', 15},     {"MAIL", 'C', 40},      {"POSICION", 'C', 1},   {"TIPO_DOC", 'C', 3},
      {"EDAD", 'N', 3},       {"FEC_NAC", 'D', 8},    {"SEXO", 'C', 1},       {"NUMTAR1", 'C', 13},
      {"OS1", 'C', 20},       {"AF_OS1", 'C', 15},    {"OS2", 'C', 20},       {"AF_OS2", 'C', 15},
      {"OS3", 'C', 20},       {"AF_OS3", 'C', 15},    {"TAR2", 'C', 10},      {"NUMTAR2", 'C', 10},
      {"VENTAR1", 'C', 5},    {"CODTAR1", 'C', 4},    {"VENTAR2", 'C', 5},    {"CODTAR2", 'C', 4},
      {"OCUPACION", 'C', 20}, {"OBS", 'C', 30},       {"PREPARADO", 'C', 40}, {"TAR_AFINI", 'C', 16},
      {"FEC_ALTA", 'D', 8},   {"FEC_MODI", 'D', 8},   {"CALIF", 'C', 10},
  };
  return s;
}

void customerDetails(Context& ctx, TableWriter& t, const Customer& c) {
  CustomerRng r(ctx.seed, c.cliente);
  const std::string calle = pick(r, kCalles);
  const int puerta = 1 + r.upTo(3000);
  const std::string timbre = r.chance(30) ? std::to_string(1 + r.upTo(9)) + "B" : "";
  t.set("CALLE", calle);
  t.set("PUERTA", puerta);
  t.set("TIMBRE", timbre);
  t.set("ZONA", r.upTo(9));
  std::string dir = calle + " " + std::to_string(puerta);
  if (!timbre.empty()) dir += " " + timbre;
  t.set("DIR", dir);
  t.set("LOCALIDAD", pick(r, kLocalidades));
  t.set("POSTAL", "B" + r.digits(4));
  t.set("TEL", "4" + r.digits(3) + "-" + r.digits(4));
  if (r.chance(40)) t.set("TEL_C", "15-" + r.digits(4) + "-" + r.digits(4));
  if (r.chance(30)) t.set("MAIL", "cliente" + std::to_string(c.cliente) + "@correo.example");
  t.set("POSICION", c.cuit.empty() ? "F" : r.chance(50) ? "I" : "M");
  t.set("TIPO_DOC", "DNI");
  const int edad = 18 + r.upTo(70);
  t.set("EDAD", edad);
  t.setDate("FEC_NAC", ctx.today - edad * 365 - r.upTo(365));
  t.set("SEXO", r.chance(50) ? "F" : "M");
  t.set("NUMTAR1", "       " + std::string(r.chance(20) ? "  5.00" : ""));
  if (r.chance(60)) {
    t.set("OS1", pick(r, kObrasSociales));
    t.set("AF_OS1", r.digits(10));
  }
  if (r.chance(20)) t.set("AF_OS3", "L" + xb::strNumber(c.cliente, 6, 0).substr(1) + r.digits(2));
  const bool tarjeta = r.chance(25);
  if (tarjeta) t.set("TAR_AFINI", "6042" + r.digits(12));
  t.set("TAR2", tarjeta ? " 1.00 0.50" : "");
  t.set("NUMTAR2", tarjeta ? xb::strNumber(r.upTo(5000), 9, 0) : "");
  // Occupation in 17 places, then the creator's operator number in three digits.
  std::string ocupacion = pick(r, kOcupaciones);
  ocupacion.resize(17, ' ');
  t.set("OCUPACION", ocupacion + "00" + std::to_string(1 + r.upTo(3)));
  t.setDate("FEC_ALTA", ctx.today - 30 - r.upTo(2000));
  if (r.chance(70)) t.setDate("FEC_MODI", ctx.today - r.upTo(60));
  if (r.chance(10)) t.set("CALIF", r.chance(50) ? "BUENO" : "MOROSO");
}

void customerBags(Context& ctx) {
  // The sequence the register attaches them in gives the order numbers 1 to 8: name,
  // number, address, phone, file number, zone, affinity card, document.
  ctx.indexBag("reg_afi", "reg_afi2", {{"reg_afi2", "upper(nombre)", ""}});
  ctx.indexBag("reg_afi", "reg_afi4", {{"reg_afi4", "codcli", ""}});
  ctx.indexBag("reg_afi", "reg_afi1", {{"reg_afi1", "upper(dir)", ""}});
  ctx.indexBag("reg_afi", "reg_afi3", {{"reg_afi3", "upper(tel)", ""}});
  ctx.indexBag("reg_afi", "reg_afi5", {{"reg_afi5", "upper(af_os3)", ""}});
  ctx.indexBag("reg_afi", "reg_afi6", {{"reg_afi6", "str(zona,2)+upper(nombre)", ""}});
  ctx.indexBag("reg_afi", "reg_afi7", {{"reg_afi7", "upper(tar_afini)", ""}});
  ctx.indexBag("reg_afi", "reg_afi8", {{"reg_afi8", "tipo_doc+documento", ""}});
}

void genCustomers(Context& ctx) {
  auto calles = ctx.createTable("calles", {{"NOM_GRABAR", 'C', 35}, {"DESDE", 'N', 6}, {"HASTA", 'N', 6},
                                           {"VEREDA", 'C', 5}, {"ZONA", 'N', 2}});
  for (const Tramo& tr : kTramos) {
    calles->append();
    calles->set("NOM_GRABAR", tr.calle);
    calles->set("DESDE", tr.desde);
    calles->set("HASTA", tr.hasta);
    calles->set("VEREDA", tr.vereda);
    calles->set("ZONA", tr.zona);
  }
  calles->close();
  ctx.indexBag("calles", "calles2", {{"calles2", "nom_grabar", ""}});

  const Structure tareas = {{"TAREA", 'N', 4},    {"PALABRA", 'C', 10}, {"DESCRIP", 'C', 40},
                            {"PERFIL_S", 'C', 1}, {"PERFIL_V", 'C', 1}, {"CRC_31", 'N', 12}};
  auto acceso = ctx.createTable("acceso", tareas);
  for (const Tarea& ta : kTareas) {
    std::string palabra = ta.palabra;
    if (!palabra.empty()) {
      palabra.resize(10, ' ');
      palabra = tolvo::CRIPTA(palabra);  // stored scrambled, as the suite keeps them
    }
    acceso->append();
    acceso->set("TAREA", ta.tarea);
    acceso->set("PALABRA", palabra);
    acceso->set("DESCRIP", ta.descrip);
    acceso->set("PERFIL_S", ta.perfilS);
    seal(*acceso,
         {{"TAREA", 'N', 4, 0, xb::Value::number(ta.tarea, 4, 0)},
          {"PALABRA", 'C', 10, 0, xb::Value::text(palabra)},
          {"DESCRIP", 'C', 40, 0, xb::Value::text(ta.descrip)},
          {"PERFIL_S", 'C', 1, 0, xb::Value::text(ta.perfilS)}});
  }
  acceso->close();

  const Structure operadores = {{"NUM", 'N', 3},      {"NOMBRE", 'C', 25},   {"CLAVE", 'C', 10},
                                {"PERFILES", 'C', 10}, {"ITEMS", 'C', 150}, {"HABI_CAJ", 'C', 1},
                                {"SUC_HABI", 'C', 20}, {"CRC_31", 'N', 12}};
  auto acceso2 = ctx.createTable("acceso2", operadores);
  for (const Operador& op : kOperadores) {
    std::string items(150, ' ');
    if (op.todo) items.assign(150, 'X');
    else items[17 - 1] = 'X';  // the register, without deleting or points
    acceso2->append();
    acceso2->set("NUM", op.num);
    acceso2->set("NOMBRE", op.nombre);
    acceso2->set("PERFILES", op.perfiles);
    acceso2->set("ITEMS", items);
    acceso2->set("HABI_CAJ", "X");
    seal(*acceso2,
         {{"NUM", 'N', 3, 0, xb::Value::number(op.num, 3, 0)},
          {"NOMBRE", 'C', 25, 0, xb::Value::text(op.nombre)},
          {"PERFILES", 'C', 10, 0, xb::Value::text(op.perfiles)},
          {"ITEMS", 'C', 150, 0, xb::Value::text(items)},
          {"HABI_CAJ", 'C', 1, 0, xb::Value::text("X")}});
  }
  acceso2->close();
  ctx.indexBag("acceso2", "acceso21", {{"acceso21", "str(num,3)", ""}});
  ctx.indexBag("acceso2", "acceso22", {{"acceso22", "upper(nombre)", ""}});

  // The business date: the host programs name this table in ARCH_FECHA.
  auto fecha = ctx.createTable("fecha", {{"FECHA", 'D', 8}});
  fecha->append();
  fecha->setDate("FECHA", ctx.today);
  fecha->close();
}

}  // namespace mksuite
