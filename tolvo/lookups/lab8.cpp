// The F1 look-up of the suite's entry screens: the name of the field being edited (or the
// tag of a direct call) chooses a case; the case opens its table, shows it as a pick list
// and types the chosen record's code back into the field through the keyboard buffer, or
// sets the host's variables.
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tolvo/base/base.h"
#include "tolvo/base/bind/terminal.h"
#include "tolvo/base/bind/tables.h"
#include "tolvo/base/bind/get_read.h"
#include "tolvo/lookups/lab8.h"
#include "tolvo/lookups/lookups.h"
#include "xbase/core/runtime.h"
#include "xbase/core/text.h"
#include "xbase/expr/memvar.h"
#include "xbase/platform/callstack.h"
#include "xbase/platform/files.h"
#include "xbase/platform/platform.h"
#include "xbase/table/workarea.h"

namespace tolvo {

using namespace pick;

namespace {
// Key code that formularyCase unbinds while its list is shown and afterwards binds to MIRA_MEMO,
// whatever it was bound to before.
constexpr int kF12 = -41;
// Boxes shared by many cases, all spanning rows 9 to 21 and differing only in their columns; a
// case that needs another width writes its own Box literal.
constexpr Box kMid{9, 15, 21, 65}, kWide{9, 10, 21, 70}, kFull{9, 2, 21, 77};

// The fields the look-up serves, besides LAB2, LB, LA1 and LA2.
constexpr std::string_view kNames[] = {
    "CODIGO2",  "MONO2",     "FAMILIA2",   "FAM_RECH2", "FAM_ADVE2", "MATRIC2",  "NROAFI2",
    "NROAFI32", "CLIN2",     "LOCALIDAD2", "LIQUID",    "LIQ",       "AHORA",    "TIGA",
    "TAR12",    "FPAGO2",    "FPAGO3",     "CALLE2",    "CODCLI2",   "LUG_MAT",  "ON_LINE2",
    "GRUPO2",   "GRUPO_L",   "GRUPO_FP2",  "FACTURA2",  "COD_PROV2", "SECCION2", "ID_AGRUPA2",
    "CUENTA2",  "CUENTA22",  "CUENTA3",    "CUENTA33",  "CONCEPTO2", "CONCEPTO3", "C_PROV",
    "TIPO_REC2", "DEPTO2",   "DEP1",       "DEP2",      "QUIEN",     "QUE_SU",   "MADRE2",
    "FILTRO",   "FILTRO1",   "FILTRO2",    "FILTRO3",   "FILTRO4",   "TIPO_ANU2", "MANDAT2",
    "ID_ENTI2", "ID_PRES2",  "ID_CAT2",    "GLN_PROV2", "CRITERIO",  "PPVV",     "VVDD",
    "CAJ2",     "VEN2"};
// Tags a direct call may pass in PEPE; a matching tag admits the call whatever field is active.
constexpr std::string_view kTags[] = {"fla_stat", "concepto", "verfa", "verla", "VADEVI", "vermo"};

// Decides whether LAB8 serves the call at all; on false LAB8 returns before making variables,
// rebinding keys or changing the selected area.
bool admitted(const lab8::Call& call) {
  // Here the name is looked for inside each string, not the other way round, so LA1 and LA2 both
  // pass through LA1_LA2.
  if (!call.name.empty())
    for (std::string_view t : {"LAB2", "LB", "LA1_LA2"})
      if (t.find(call.name) != std::string_view::npos) return true;
  // Field names compare through lab8::same, so whether a partial name counts follows the runtime's
  // exact setting.
  if (!call.name.empty())
    for (std::string_view n : kNames)
      if (lab8::same(call.name, n)) return true;
  // A tag is checked only when the caller passed text in PEPE.
  if (!call.tag.empty())
    for (std::string_view t : kTags)
      if (lab8::same(call.tag, t)) return true;
  // Any name or tag not listed above is refused.
  return false;
}

// ---- the ordinary cases, as data (the number is the case's place in the order they are tried)
constexpr PickCase kMono{.fields = "MONO2", .table = "MONO", .from = PickTable::Host,
                         .columns = {"MONO", "NUM"}, .box = kMid,
                         .keys = {typed("alltrim(str(NUM,5))"), Enter}, .selectAfter = "PRODUCTO"};  // 3
// Direct-call counterpart of kMono: instead of typing keys, it assigns MONI from the chosen row's
// NUM.
constexpr PickCase kMonoTag{.tag = "vermo", .table = "MONO", .from = PickTable::Host,
                            .columns = {"MONO", "NUM"}, .box = kMid, .sets = "MONI := NUM",
                            .selectAfter = "PRODUCTO"};
// Same pattern for families: the chosen row's COD_FAM goes to FAMIL.
constexpr PickCase kFamTag{.tag = "verfa", .table = "FAMILIAS", .from = PickTable::Host,
                           .columns = {"NOMBRE", "COD_FAM"}, .box = kMid, .sets = "FAMIL := COD_FAM",
                           .selectAfter = "PRODUCTO"};  // 4
// NUM goes through val() here, so in LABORATS it holds text, whereas kMono formats its NUM with
// str(); a NUM of "12" gives LABOS the number 12.
constexpr PickCase kLabTag{.tag = "verla", .table = "LABORATS", .from = PickTable::Host, .order = "2",
                           .top = true, .columns = {"NOMBRE", "NUM"}, .box = kMid,
                           .sets = "LABOS := val(NUM)", .orderAfter = "1",
                           .selectAfter = "PRODUCTO"};  // 5
// str(COD_FAM,5) is not trimmed, so code 7 is typed as four blanks and a 7, filling five
// positions.
constexpr PickCase kFamilia{.fields = "FAMILIA2", .table = "familias", .bags = {"familia2"},
                            .columns = {"COD_FAM", "NOMBRE"}, .box = kWide,
                            .keys = {typed("str(COD_FAM,5)")}};  // 8
// Each pick types the code and a comma with no Enter, so repeated picks build a list such as 3,15,
// in one field.
constexpr PickCase kFamList{.fields = "FAM_RECH2,FAM_ADVE2", .table = "familias", .bags = {"familia2"},
                            .columns = {"COD_FAM", "NOMBRE"}, .box = kWide,
                            .keys = {typed("alltrim(str(COD_FAM))"), TypedKey{','}}};
// Fills two consecutive fields, Enter after each: group 1 with subgroup 12 types " 1", Enter,
// "12", Enter.
constexpr PickCase kGrupo{.fields = "GRUPO2", .table = "grupos", .bags = {"grupos2"},
                          .columns = {"NOMBRE", "GRUPO", "SUBGRUPO"}, .box = kWide,
                          .keys = {typed("str(GRUPO,2)"), Enter, typed("str(SUBGRUPO,2)"), Enter},
                          .tone = true};  // 9
// Reached only through the fla_stat tag; with evenOnEsc, LA_FLA receives the highlighted row's
// trimmed CAMPO also when the list ends with Esc.
constexpr PickCase kFlaStat{.tag = "fla_stat", .table = "fla_stat", .columns = {"NOMBRE", "CAMPO"},
                            .box = kWide, .sets = "LA_FLA := alltrim(CAMPO)", .evenOnEsc = true};  // 10
// Types the chosen name, then replaces LIQ with the row's trimmed DATOS followed by 2000 blanks,
// so LIQ always ends in at least 2000 spaces.
constexpr PickCase kGrupLiq{.fields = "GRUPO_L", .table = "grup_liq", .bags = {"grup_liq"},
                            .columns = {"NOMBRE"}, .box = kWide,
                            .keys = {typed("NOMBRE"), Enter},
                            .sets = "LIQ := alltrim(DATOS) + space(2000)", .tone = true};  // 11
// Home comes first so the typed GRUPO starts at the field's first position rather than where the
// cursor was.
constexpr PickCase kGrupoFp{.fields = "GRUPO_FP2", .table = "grupo_fp", .bags = {"grupo_fp"},
                            .columns = {"GRUPO"}, .box = kWide, .keys = {Home, typed("GRUPO")},
                            .tone = true};  // 12
constexpr PickCase kMandata{.fields = "MANDAT2", .table = "mandata", .bags = {"mandata"},
                            .order = "mandata", .columns = {"MANDATARIA"}, .box = kWide,
                            .keys = {typed("MANDATARIA")}, .tone = true};  // 13
// No row carries kGln itself: glnCase copies it and adds a CUIT filter, so it is never run without
// one.
constexpr PickCase kGln{.fields = "GLN_PROV2", .table = "glns", .bags = {"glns"}, .order = "gln",
                        .top = true,
                        .columns = {"GLN", "DIRECCION", "NUMERO", "LOCALIDAD", "PROVINCIA", "RAZON"},
                        .box = {9, 0, 21, 79}, .keys = {Home, typed("GLN")}, .tone = true};  // 14
// Moves three positions left before typing STR_0(ID,4).
constexpr PickCase kEntidad{.fields = "ID_ENTI2", .table = "entidad", .bags = {"entidad"},
                            .order = "nombre", .columns = {"ID", "NOMBRE"}, .box = {9, 19, 21, 61},
                            .keys = {Left * 3, typed("STR_0(ID,4)")}};  // 15
// Moves two positions left before typing STR_0(ID_SUC,2).
constexpr PickCase kSucursal{.fields = "QUE_SU", .table = "sucursal", .bags = {"sucursal"},
                             .columns = {"ID_SUC", "NOMBRE"}, .box = kFull,
                             .keys = {Left * 2, typed("STR_0(ID_SUC,2)")}};  // 16
constexpr PickCase kProvincia{.fields = "C_PROV", .table = "facaf_p", .columns = {"provincia", "codigo"},
                              .box = kWide, .keys = {Home, typed("CODIGO"), Enter}, .tone = true};  // 17
// The filter keeps only rows whose padron and cod_plan equal those of the liquida area's current
// record; after Home, five Dels remove the field's first five characters before the trimmed code
// is typed.
constexpr PickCase kTipoRec{.fields = "TIPO_REC2", .table = "tipo_rec",
                            .filter = "padron=liquida->padron .AND. cod_plan=liquida->cod_plan",
                            .top = true, .columns = {"TIPO", "CODIGO", "PLAN"}, .box = {9, 0, 21, 79},
                            .keys = {Home, Del * 5, typed("alltrim(CODIGO)")}};  // 18
// Listed under order 2 and handed back under order 1; the CUENTA3 fields get only CUENTA typed.
constexpr PickCase kAccount3{.fields = "CUENTA3,CUENTA33", .table = "CTA_ENC", .from = PickTable::Host,
                            .order = "2", .top = true, .columns = {"NOMBRE", "CUENTA", "SUBCTA", "ULTSAL"},
                            .box = {9, 5, 21, 74}, .keys = {Home, typed("CUENTA")}, .orderAfter = "1"};  // 19
// Same list as kAccount3, but it also fills the next field: CUENTA, Enter, then SUBCTA in eight
// places.
constexpr PickCase kAccount2{.fields = "CUENTA2,CUENTA22", .table = "CTA_ENC", .from = PickTable::Host,
                            .order = "2", .top = true, .columns = {"NOMBRE", "CUENTA", "SUBCTA", "ULTSAL"},
                            .box = {9, 5, 21, 74},
                            .keys = {Home, typed("CUENTA"), Enter, typed("str(SUBCTA,8)")},
                            .orderAfter = "1"};
constexpr PickCase kMadre{.fields = "MADRE2", .table = "cta_mad", .bags = {"cta_mad2"},
                          .columns = {"NOMBRE", "CUENTA"}, .box = kFull, .keys = {Home, typed("CUENTA")}};  // 20
constexpr PickCase kPuestos{.fields = "PPVV", .table = "seccion", .columns = {"NOMBRE"}, .box = kFull,
                            .keys = {Home, typed("alltrim(PUESTOS)")}};  // 21
// One case serves three operator fields; each gets NUM typed in three places.
constexpr PickCase kOperador{.fields = "VVDD,CAJ2,VEN2", .table = "acceso2", .bags = {"acceso22"},
                             .columns = {"NOMBRE", "NUM"}, .box = kFull, .keys = {Home, typed("str(NUM,3)")}};  // 22
// No table of its own: presentationCase opens presenca with its index first, and this case browses
// that current area.
constexpr PickCase kPresenca{.fields = "ID_PRES2", .from = PickTable::Current,
                             .columns = {"ID_PRES", "FECHA_PRES", "NOMBRE", "BRUTO"}, .box = kFull};  // 23 (opened by the case)
// Three Dels at the cursor come before Home, then the type number in three places.
constexpr PickCase kTipoGasto{.fields = "TIGA", .table = "tipogast", .bags = {"tipogas2"},
                              .columns = {"NOMBRE", "ID_TIPO"}, .box = {9, 20, 21, 60}, .singleFrame = true,
                              .keys = {Del * 3, Home, typed("str(ID_TIPO,3)")}};  // 24
// Three department fields share the case; the cursor moves three left and three characters are
// deleted before the code is typed.
constexpr PickCase kDepto{.fields = "DEPTO2,DEP1,DEP2", .table = "deptos", .bags = {"desdepto"},
                          .columns = {"DESDEPTO", "CODEPTO", "IVA"}, .box = {9, 19, 21, 61},
                          .keys = {Left * 3, Del * 3, typed("str(CODEPTO,4)")}};  // 25
constexpr PickCase kCatalogo{.fields = "ID_CAT2", .table = "catalogo", .bags = {"catalogo"}, .order = "id_cat",
                             .top = true, .columns = {"NOMBRE", "ID_CAT", "NOM_CORTO"}, .box = {9, 9, 21, 71},
                             .keys = {Left, typed("STR_0(ID_CAT,2)")}};  // 26
// Opens fpago itself with bag fpago2, whereas kFpagoHost below uses the host's FPAGO area; both
// list DESCF and type FPAGO.
constexpr PickCase kFpago{.fields = "FPAGO2", .table = "fpago", .bags = {"fpago2"}, .columns = {"DESCF"},
                          .box = {9, 30, 21, 50}, .keys = {Home, typed("FPAGO")}};  // 27
constexpr PickCase kFpagoHost{.fields = "FPAGO3", .table = "FPAGO", .from = PickTable::Host,
                              .columns = {"DESCF"}, .box = {9, 30, 21, 50},
                              .keys = {Home, typed("FPAGO")}};  // 28
constexpr PickCase kSeccion{.fields = "SECCION2", .table = "SECCION", .from = PickTable::Host,
                            .columns = {"Nombre"}, .box = {9, 30, 21, 50},
                            .keys = {Home, typed("NOMBRE")}};  // 29
// Run by supplierDocumentCase on the provemov area it opened; after Home, thirteen Dels clear the
// field's start, NUMERO is typed and TIPO22 takes the row's TIPO.
constexpr PickCase kFactura{.fields = "FACTURA2", .from = PickTable::Current,
                            .columns = {"ID_COMPRA", "CODIGO", "TIPO", "NUMERO", "FECHAX", "IMPORTE"},
                            .box = kFull, .keys = {Home, Del * 13, Home, typed("NUMERO"), Enter},
                            .sets = "TIPO22 := TIPO"};  // 30 (opened by the case)
constexpr PickCase kMatPbm{.fields = "LUG_MAT", .table = "mat_pbm", .bags = {"mat_pbm"},
                           .columns = {"NUMERO", "LUGAR", "LETRA_PROV", "CODIGO"}, .box = kFull,
                           .keys = {Home, typed("CODIGO"), Enter}};  // 31
constexpr PickCase kAgrupa{.fields = "ID_AGRUPA2", .table = "agrupa", .bags = {"agrupa2"}, .top = true,
                           .columns = {"DESCRIP"}, .box = kFull, .keys = {Home, typed("str(ID_AGRUPA,2)")}};  // 35
// Has neither field nor tag, so only filterCase runs it, after opening filtros; one expression
// list sets three variables from the chosen row.
constexpr PickCase kFiltros{.from = PickTable::Current, .columns = {"ID_FILTRO", "NOM_FILTRO", "IOE"},
                            .box = kFull, .keys = {CtrlLeft, Del * 3, typed("str(ID_FILTRO,3)")},
                            .sets = "(TIPO_FILT := IOE, NOM_FILT := NOM_FILTRO, QUE_TABX := alltrim(QUE_TABLAS))"};  // 36
// Has no field either: its row matches any name containing TIPO_ANU2.
constexpr PickCase kTipoAnu{.table = "tipo_anu", .bags = {"tipo_an1"}, .seek = "1",
                            .columns = {"ID_CONCEPT", "NOMBRE", "ANULA_COB"}, .box = kFull,
                            .keys = {CtrlLeft, typed("STR_0(ID_CONCEPT,3)"), Enter},
                            .sets = "(ANULA_COB2 := ANULA_COB, SOLO_LIQ2 := SOLO_LIQ)"};  // 37
constexpr PickCase kCalles{.fields = "CALLE2", .table = "calles", .bags = {"calles1"}, .top = true,
                           .columns = {"NOM_BUSCAR"}, .box = kFull, .keys = {Home, typed("NOM_GRABAR")}};  // 38
constexpr PickCase kPbms{.fields = "ON_LINE2", .table = "pbms", .top = true, .columns = {"upper(NOMBRE)"},
                         .box = kFull, .keys = {Home, typed("upper(NOMBRE)")}};  // 39
// After Home, 230 Dels clear a long field before the trimmed ID_CRI is typed.
constexpr PickCase kCriterio{.fields = "CRITERIO", .table = "criterio", .columns = {"ID_CRI"},
                             .box = {9, 20, 21, 60}, .keys = {Home, Del * 230, typed("alltrim(ID_CRI)")}};  // 41
// Lists whatever area is current when the case runs, like kOtro.
constexpr PickCase kQuien{.fields = "QUIEN", .from = PickTable::Current, .top = true, .columns = {"NOMBRE"},
                          .box = {9, 29, 21, 51}, .singleFrame = true,
                          .keys = {Home, typed("upper(NOMBRE)")}};  // 42
constexpr PickCase kLocalidad{.fields = "LOCALIDAD2", .table = "localida", .bags = {"localida"},
                              .columns = {"LOCALIDAD"}, .box = {9, 29, 21, 51}, .singleFrame = true,
                              .keys = {Home, typed("LOCALIDAD")}};  // 43
// Fallback for any admitted name no earlier row takes, LAB2, LB, LA1 and LA2 among them; it lists
// the area that was current when F1 was pressed, since LAB8 selects nothing before the case runs.
constexpr PickCase kOtro{.from = PickTable::Current, .columns = {"NOMBRE", "NUM"}, .box = {9, 27, 21, 50},
                         .keys = {Home, typed("NUM"), Enter}};  // 45

// A bag made for one use only: built in a directory of this process's own, so that the
// bag another workstation has open under the suite's name is never rewritten under it.
class PrivateBag {
 public:
  // On a zero return from makeTempFolder the template, as it stands afterwards, names the folder;
  // on any other return dir_ stays empty and build throws.
  PrivateBag() {
    // The trailing X's are the part of the name to be made unique, so two processes get different
    // folders under the system temp directory.
    std::string tmpl = (std::filesystem::temp_directory_path() / "tolvo-bag-XXXXXX").string();
    if (xb::files().makeTempFolder(tmpl) == 0) dir_ = tmpl;
  }
  ~PrivateBag() {
    // A scratch folder: one left behind harms nothing, and a destructor reports nothing.
    if (!dir_.empty()) xb::sys::removeTree(xb::files(), dir_);
  }
  // Copying is barred: a copy's destructor would remove the folder while the original still uses
  // it.
  PrivateBag(const PrivateBag&) = delete;
  PrivateBag& operator=(const PrivateBag&) = delete;
  // Builds tag TAG on KEY over the current area's table into the private bag.
  void build(std::string_view key, std::string_view tag) {
    // Without a folder there is no place for the tag, so building fails with a table-create error
    // rather than writing elsewhere.
    if (dir_.empty()) throw xb::tableCreateError("tolvo-bag", 0);
    // The index file is named after the tag inside the private folder, e.g. tag filtros becomes
    // the file filtros in that folder.
    xb::area().indexOn(key, tag, (std::filesystem::path(dir_) / std::string(tag)).string());
    // Leaves the area on the first record in the new order, where the list starts.
    db::goTop();
  }

 private:
  // Empty when the folder could not be made.
  std::string dir_;
};

// ---- the cases that do more than the data says
void supplierCase(const lab8::Call&) {  // 1
  // Keys End then Home, then the code and Enter; order 1 is handed back in both branches below.
  PickCase c{.columns = {"NOMBRE", "CODIGO", "CUIT"}, .box = {9, 4, 21, 76},
             .keys = {End, Home, typed("CODIGO"), Enter}, .orderAfter = "1"};
  // Whether the host already has PROVEENC open decides which table the list uses.
  const bool abierto = db::areaOf("PROVEENC") != 0;
  // The answer is also kept in the private ABIERTO.
  xb::memvars().makePrivate("ABIERTO", xb::Value::logical(abierto));
  // Open: browse the host's own area under order 2 from the top.
  if (abierto) {
    c.from = PickTable::Host;
    c.table = "PROVEENC";
    c.order = "2";
    c.top = true;
  } else {
    // Closed: open proveenc with both of its bags, also under order 2.
    c.table = "proveenc";
    c.bags = {"proveenc", "proveen2"};
    c.order = "2";
  }
  lab8::run(c);
}

void conceptCase(const lab8::Call& call) {  // 6
  // CONCEPTO is selected and set to order 2 before the record is noted, so a tag call can put the
  // area back on that record.
  db::selectAlias("CONCEPTO");
  db::setOrder("2");
  const long noted = db::recno();
  PickCase c{.from = PickTable::Current, .columns = {"DESCRIP", "S_O_R", "ID_CONCEPT"}, .box = kMid,
             .orderAfter = "1"};
  // Field calls, with no tag or another tag, type into the field; only the concepto tag takes the
  // path after this block.
  if (call.tag.empty() || !lab8::same(call.tag, "concepto")) {
    // The field gets the code under the highlight, also when the list ended with Esc.
    c.evenOnEsc = true;
    // CONCEPTO2 moves three left and types the code; any other name types code and comma, so
    // repeated picks build a list.
    if (lab8::same(call.name, "CONCEPTO2")) c.keys = {Left * 3, typed("STR_0(ID_CONCEPT,3)")};
    else c.keys = {typed("STR_0(ID_CONCEPT,3)"), TypedKey{','}};
    lab8::run(c);
    return;
  }
  // Tag call: when run reports no choice, the area returns to the noted record.
  if (!lab8::run(c)) db::goTo(noted);
}

void formularyCase(const lab8::Call&) {  // 7
  // Opens vadetmp in a free area, so the areas the caller had open stay as they were.
  db::selectFree();
  db::use("vadetmp");
  // Declared before db::close, the bag is destroyed at the function's end, after the area is
  // closed, so its folder goes only once the table no longer uses the index.
  PrivateBag bag;
  bag.build("upper(descrip)", "vadetmp");
  // LIQUIDA of the VADEMEC area picks the title: "E" exclusions, "M" mixed, anything else, empty
  // included, inclusions.
  const std::string kind = xb::alltrim(db::field("LIQUIDA", "VADEMEC").str);
  const char* kindTitle = kind == "E" ? " Exclusiones " : kind == "M" ? " Mixto " : " Inclusiones ";
  lab8::bind(kF12, "");
  PickCase c{.from = PickTable::Current,
             .columns = {"DESCRIP", "DESCU", "RECAR", "MONTOF", "PRECIO", "STOCK", "TOTAL", "NOM_LAB",
                         "NUM_LAB", "OBS", "ESTADO", "TIPO", "CODIGO"},
             .box = {9, 2, 21, 77}};
  PickOptions opt;
  // Captures a pointer to a string literal, which lives as long as the program, so the title stays
  // valid whenever the list redraws.
  opt.drawn = [kindTitle] {
    con::say(9, 10, " VadeTmp.dbf  ", "gr+/g");
    con::say(9, 35, kindTitle, "gr+/g");
    con::say(9, 55, " <F12> Imprime ", "gr+/g");
  };
  lab8::run(c, opt);
  db::close();
  lab8::bind(kF12, "MIRA_MEMO");
}

void presentationCase(const lab8::Call&) {  // 23
  db::selectFree();
  db::use("presenca");
  db::setIndex("presenca");
  // No choice: close presenca and leave the host's variables untouched.
  if (!lab8::run(kPresenca)) {
    db::close();
    return;
  }
  const xb::Value id = db::field("ID_PRES");
  // CUAL is "C" only when TIPO equals "C" under the exact setting; any other type gives "O".
  const bool c = xb::textEquals(db::field("TIPO").str, "C", xb::rt().set.exact);
  const Host& h = host();
  h.CUAL = c ? "C" : "O";
  db::use("presitem");  // in the same area: presenca is closed
  db::setIndex("presitem");
  // Items are found by the chosen presentation's ID_PRES; period and date come from the record the
  // seek lands on.
  db::seek(id);
  h.PERI_2.set(db::field("PERIODO"));
  h.F_PRES_2 = db::field("FECHA_PRES");
  std::string liq;
  // Collects NUM_LIQ of every following item with the same ID_PRES, each followed by a blank;
  // stopping at the first other ID relies on presitem's order keeping one presentation's items
  // together.
  for (; !db::eof() && db::field("ID_PRES").num == id.num; db::skip())
    liq += STR_0(db::field("NUM_LIQ"), 4) + " ";
  h.LIQ = liq;
  db::close();
  // Six backspaces erase up to six characters of the field's old text, then the six-place ID and
  // Enter are typed through the keyboard buffer.
  std::vector<int> keys(6, con::key::BS);
  for (char ch : STR_0(id, 6)) keys.push_back(static_cast<unsigned char>(ch));
  keys.push_back(con::key::Enter);
  con::stuff(keys);
}

void supplierDocumentCase(const lab8::Call&) {  // 30
  db::selectFree();
  db::use("provemov");
  db::setIndex("cod_fec");
  xb::rt().set.softseek = true;  // and so it stays
  // The key is the supplier's code followed by a fixed suffix; with softseek on, a key that is
  // missing lands on the next higher one.
  db::seek(xb::Value::text(host().COD_PROV2.textOrEmpty() + "20210101"));
  // One step back puts the list on the last record before that key.
  db::skip(-1);
  lab8::run(kFactura);
  db::close();
}

void filterCase(const lab8::Call&) {  // 36
  db::selectFree();
  // Opens filtros in a free area and builds a private index on nom_filtro before listing; as in
  // formularyCase, the bag outlives db::close.
  db::use("filtros");
  PrivateBag bag;
  bag.build("nom_filtro", "filtros");
  lab8::run(kFiltros);
  db::close();
}

void glnCase(const lab8::Call&) {  // 14
  // The supplier's CUIT without its dashes. A supplier without one has no GLN: the list
  // shows nothing rather than every supplier's.
  std::string cuit = xb::alltrim(db::field("PROVEENC", "CUIT").str);
  // Removes every dash; the second trim drops blanks a removed dash may have left at either end.
  cuit.erase(std::remove(cuit.begin(), cuit.end(), '-'), cuit.end());
  cuit = xb::alltrim(cuit);
  // A quote or bracket would end the quoted text in the filter expression, so such a CUIT counts
  // as unusable, as does an empty one.
  const bool usable = !cuit.empty() && cuit.find_first_of("\"'[]") == std::string::npos;
  // E.g. a CUIT of 1-2-3 gives the filter CUIT = "123"; an unusable one gives .F., which no row
  // passes.
  const std::string filter = usable ? "CUIT = \"" + cuit + "\"" : ".F.";
  // Works on a copy so the shared kGln keeps no filter.
  PickCase c = kGln;
  c.filter = filter;
  lab8::run(c);
}

void accountCase(const lab8::Call& call) {  // 19
  // F3 reaches the browse, which switches the order; it stays released afterwards.
  lab8::bind(lab8::hostKey("F3"), "");
  // A name with a 3 (CUENTA3, CUENTA33) gets kAccount3; CUENTA2 and CUENTA22 get kAccount2.
  lab8::run(call.name.find('3') != std::string::npos ? kAccount3 : kAccount2);
}

// The rows of the case table, tried in order.
struct Row {
  const PickCase* data = nullptr;                   // an ordinary case
  void (*special)(const lab8::Call&) = nullptr;     // or one with its own steps
  std::string_view fields{}, tag{};                 // for the special ones
  std::string_view contains{};                      // names containing this text
  bool any = false;                                 // any other admitted name
};

// LAB8 runs only the first row that matches, so a row placed after a broader one never fires; the
// row with any set has to stay last.
const Row kRows[] = {
    {.special = supplierCase, .fields = "CODIGO2,COD_PROV2"},
    {.special = lab8::customerCase, .fields = "CODCLI2"},
    {.data = &kMono},
    {.data = &kMonoTag},
    {.data = &kFamTag},
    {.data = &kLabTag},
    {.special = conceptCase, .fields = "CONCEPTO2,CONCEPTO3", .tag = "concepto"},
    {.special = formularyCase, .tag = "VADEVI"},
    {.data = &kFamilia},
    {.data = &kFamList},
    {.data = &kGrupo},
    {.data = &kFlaStat},
    {.data = &kGrupLiq},
    {.data = &kGrupoFp},
    {.data = &kMandata},
    {.special = glnCase, .fields = "GLN_PROV2"},
    {.data = &kEntidad},
    {.data = &kSucursal},
    {.data = &kProvincia},
    {.data = &kTipoRec},
    {.special = accountCase, .fields = "CUENTA2,CUENTA22,CUENTA3,CUENTA33"},
    {.data = &kMadre},
    {.data = &kPuestos},
    {.data = &kOperador},
    {.special = presentationCase, .fields = "ID_PRES2"},
    {.data = &kTipoGasto},
    {.data = &kDepto},
    {.data = &kCatalogo},
    {.data = &kFpago},
    {.data = &kFpagoHost},
    {.data = &kSeccion},
    {.special = supplierDocumentCase, .fields = "FACTURA2"},
    {.data = &kMatPbm},
    {.special = lab8::affiliateCase, .fields = "NROAFI2,NROAFI32"},
    {.special = lab8::doctorCase, .fields = "MATRIC2"},
    {.special = lab8::clinicCase, .fields = "CLIN2"},
    {.data = &kAgrupa},
    {.special = filterCase, .contains = "FILTRO"},
    {.data = &kTipoAnu, .contains = "TIPO_ANU2"},
    {.data = &kCalles},
    {.data = &kPbms},
    {.special = lab8::rateCase, .fields = "TAR12"},
    {.data = &kCriterio},
    {.data = &kQuien},
    {.data = &kLocalidad},
    {.special = lab8::planCase, .fields = "LIQUID,LIQ,AHORA"},
    {.data = &kOtro, .any = true},
};

// Tests in this order: the catch-all, then the substring rows, then the case data, then the row's
// own fields and tag.
bool rowMatches(const Row& r, const lab8::Call& call) {
  if (r.any) return true;
  // Substring rows match by containment, e.g. FILTRO3 contains FILTRO; an empty name never
  // matches.
  if (!r.contains.empty()) return !call.name.empty() && call.name.find(r.contains) != std::string::npos;
  if (r.data) return pickCaseMatches(*r.data, call.name, call.tag);
  // Special rows carry no case data, so a probe holding only their fields and tag lets
  // pickCaseMatches apply the same rule.
  PickCase probe{.fields = r.fields, .tag = r.tag};
  return pickCaseMatches(probe, call.name, call.tag);
}
}  // namespace

namespace lab8 {

// The result follows the runtime's exact setting, so one call can compare differently once that
// setting changes.
bool same(std::string_view a, std::string_view b) { return xb::textEquals(a, b, xb::rt().set.exact); }

// The callers pass an empty routine to release a key and the routine's name to bind it again.
void bind(int code, std::string_view routine) { con::setKeyRoutine(code, routine); }

// A host variable that is missing or not a number gives 0.
int hostKey(const char* name) {
  const xb::Value v = HostVar(name).valueOr(xb::Value());
  return v.isNumber() ? static_cast<int>(v.num) : 0;
}

std::span<const PickCase> cases() {
  // Built once, on the first call, and kept for the rest of the process.
  static const std::vector<PickCase> all = [] {
    std::vector<PickCase> v;
    // Every row with case data, in table order; kGln and the special rows' own cases are not among
    // them.
    for (const Row& r : kRows)
      if (r.data) v.push_back(*r.data);
    // kFiltros sits in no row's data, so it is added by hand.
    v.push_back(kFiltros);  // the filter case's list, opened by its own steps
    return v;
  }();
  return all;
}

namespace {
PickOptions listOptions(PickOptions opt) {
  const Host& h = host();
  // Colour pair from the host's INTENSO and REVERSO, joined by a comma: w+/b and b/w give
  // w+/b,b/w.
  opt.colour = h.INTENSO.text() + "," + h.REVERSO.text();
  // Each key the list handles is passed on to LEDIT8 with the list's mode and column.
  opt.udf = [](int mode, int col) { return LEDIT8(mode, col); };
  opt.browse.proc = "LAB8";
  return opt;
}
}  // namespace

// Reports pickList's result, which the cases use to tell a choice from none.
bool run(const PickCase& c, PickOptions opt) { return pickList(c, listOptions(std::move(opt))); }

// Same options as run, but browses a case the caller has already opened and positioned.
bool runOpened(const PickCase& c) { return browsePickTable(c, listOptions({})); }

}  // namespace lab8

void LAB8(xb::Value PEPE, xb::Value, xb::Value) {
  XB_ROUTINE("LAB8");
  lab8::Call call;
  // The active get variable's name, upper-cased, drives field matching; the tag is set only when
  // PEPE is text, so any other PEPE makes a field call.
  call.name = xb::upper(gr::activeVar());
  call.tag = PEPE.isText() ? PEPE.str : std::string();
  call.key = con::lastKey();
  // Not admitted: nothing changes, not even F1's binding.
  if (!admitted(call)) return;
  xb::PrivateScope scope;
  xb::Memvars& mv = xb::memvars();
  mv.makePrivate("PEPE", PEPE);
  mv.makePrivate("CAM", xb::Value());
  mv.makePrivate("CAM2", xb::Value());
  mv.makePrivate("LETRAS", xb::Value::text(""));
  mv.makePrivate("NADA", xb::Value::logical(false));
  mv.makePrivate("CARTILLAS", xb::Value::logical(false));
  // Colour and alias at entry are kept in locals for the restore at the end and also published as
  // ANTES_COL and ANTES8.
  const std::string antesCol = con::color();
  const std::string antes8 = db::alias();
  mv.makePrivate("ANTES_COL", xb::Value::text(antesCol));
  mv.makePrivate("ANTES8", xb::Value::text(antes8));
  // F1 is released while a case runs, so pressing it inside a list does not start another LAB8; it
  // is bound back at the end.
  const int f1 = lab8::hostKey("F1");
  lab8::bind(f1, "");
  for (const Row& r : kRows) {
    if (!rowMatches(r, call)) continue;
    if (r.special) r.special(call);
    else lab8::run(*r.data);
    break;
  }
  // Restores the colour whatever the case set.
  con::setColor(antesCol);
  lab8::bind(f1, "LAB8");
  // Reselects the area current at entry; an empty alias means none was selected, and the selection
  // stays where the case left it.
  if (!antes8.empty()) db::selectAlias(antes8);
}

}  // namespace tolvo
