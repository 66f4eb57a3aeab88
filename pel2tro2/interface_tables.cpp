// Every field a step writes must be here with a width its values fit.
#include "pel2tro2/interface_tables.h"

#include <map>
#include <string>

namespace pel2tro2 {
namespace {

// Amounts: wide enough for a year's totals of one payment code of a large pharmacy.
xb::FieldSpec amt(const char* name) { return {name, 'N', 14, 2}; }

// Builds every layout once, on the first call, in a function-local static whose initialisation C++
// guarantees runs once even with several threads. The transparent std::less<> lets find() take a
// string_view without building a std::string. Keys are the lower-case table names, and std::map
// keeps them sorted, which is the order interfaceTables() reports.
const std::map<std::string, std::vector<xb::FieldSpec>, std::less<>>& layouts() {
  // Each FieldSpec gives a name, a type letter and a width, plus decimals when the field has them.
  // An amt() field, N 14,2, keeps one position for the point and two for decimals, so 11 remain
  // for the integer part; a negative amount spends one of those on its minus sign.
  static const std::map<std::string, std::vector<xb::FieldSpec>, std::less<>> all = {
      {"trova_0", {{"FEC_INI", 'D', 8}, {"FEC_FIN", 'D', 8}}},
      {"trova_1",
       {{"ID_SUC", 'N', 4}, {"COMPTE", 'C', 2}, {"NUMERO", 'N', 6}, {"NUMEROX", 'N', 10},
        {"FECHA", 'D', 8}, {"HORA", 'C', 8}, {"CAJERO", 'N', 4}, {"VENDEDOR", 'N', 4},
        amt("BRUTO"), amt("OS"), amt("COSEGU"), amt("COSEGU2"), {"LIQUIDAC", 'N', 4},
        {"NOM_LIQ", 'C', 30}, {"ID_COS1", 'N', 4}, {"ID_COS2", 'N', 4}, {"ID_ENTI", 'N', 4},
        {"ID_MANDATA", 'N', 4}, amt("EFECTIVO"),
        {"TIPOPAGO", 'C', 1}, {"DESC_PAGO", 'C', 4}, amt("IMP_PAGO"),
        {"TAR_LOT1", 'C', 6}, {"TAR_CUP1", 'C', 8}, {"TAR_AUT1", 'C', 8},
        {"TAR_POS1", 'N', 1}, {"TAR_TER1", 'N', 8}, {"TAR_CIE1", 'N', 1},
        {"TIPOPAGO2", 'C', 1}, {"DESC_PAGO2", 'C', 4}, amt("IMP_PAGO2"),
        {"TAR_LOT2", 'C', 6}, {"TAR_CUP2", 'C', 8}, {"TAR_AUT2", 'C', 8},
        {"TAR_POS2", 'N', 1}, {"TAR_TER2", 'N', 8}, {"TAR_CIE2", 'N', 1},
        {"TIPOPAGO3", 'C', 1}, {"DESC_PAGO3", 'C', 4}, amt("IMP_PAGO3"),
        {"TAR_LOT3", 'C', 6}, {"TAR_CUP3", 'C', 8}, {"TAR_AUT3", 'C', 8},
        {"TAR_POS3", 'N', 1}, {"TAR_TER3", 'N', 8}, {"TAR_CIE3", 'N', 1},
        amt("REC_TAR"), {"ID_CTA_MAD", 'N', 6}, {"CUENTA", 'C', 6}, {"SUBCTA", 'N', 8},
        amt("NETO"), amt("PER_IBR"), amt("IVA"), amt("GRAVADO"), {"ZETA", 'N', 8},
        {"CODCLI", 'N', 6}, {"RAZON", 'C', 30}, {"DOCUMENTO", 'C', 11}, {"CUIT", 'C', 13},
        {"IB", 'C', 15}, {"ALI_PERIB", 'N', 6, 2}, {"FA", 'N', 8}, {"FB", 'N', 8},
        {"NU_FISCAL", 'N', 8}, {"PTO_VTA", 'N', 2}}},
      {"trova_2",
       {{"ID_SUC", 'N', 4}, {"COMPTE", 'C', 2}, {"NUMERO", 'N', 6}, {"FECHA", 'D', 8},
        {"CODIGO", 'C', 7}, amt("PU"), amt("NETO_UNIT"), {"CANTID", 'N', 8, 2},
        {"CODBAR", 'N', 13}, {"ID_DEPTO", 'N', 4}, {"DESC_DEPTO", 'C', 20},
        {"IVA", 'N', 6, 2}, amt("OS"), amt("COSEG"), {"NUT", 'N', 8}, {"FA", 'N', 8},
        {"FB", 'N', 8}, {"NU_FISCAL", 'N', 8}, {"PTO_VTA", 'N', 2}}},
      {"trova_3",
       {{"ID_SUC", 'N', 4}, {"ID_COMPRA", 'N', 6}, {"TIP_COM", 'C', 2}, {"NUM_COM", 'C', 13},
        {"COD_PROV", 'C', 6}, {"NOM_PROV", 'C', 30}, {"CUIT", 'C', 13}, amt("GRAV_ACC"),
        amt("GRAV_MED"), amt("GRAVADO"), amt("EXENTO"), amt("IVA"), amt("IVA3337"),
        amt("RET_IB_F"), amt("RET_IB_P"), amt("RET_IVA"), amt("RET_GAN"), amt("TOTAL"),
        amt("DESCUENTO"), {"FECHA", 'D', 8}, {"FEC_PRES", 'D', 8}, {"FEC_FACT", 'D', 8},
        {"ID_SUC_ORI", 'N', 4}, {"TIP_COM_RE", 'C', 2}, {"NUM_COM_RE", 'C', 13}}},
      {"trova_4",
       {{"ID_SUC", 'N', 4}, {"ID_PRES", 'N', 8}, {"FECHA_PRES", 'D', 8}, {"NOMBRE", 'C', 30},
        amt("BRUTO"), amt("OS"), amt("BONIF"), amt("NETO"), {"RECETAS", 'N', 6},
        {"UNIDADES", 'N', 7}, {"DESDE", 'D', 8}, {"HASTA", 'D', 8}, {"PERIODO", 'C', 6}}},
      {"trova_5",
       {{"ID_SUC", 'N', 4}, {"ID_PRES", 'N', 8}, {"FECHA_PRES", 'D', 8}, {"NUM_LIQ", 'N', 4},
        {"NUM_LIQ_CO", 'N', 5}, {"NOMBRE", 'C', 30}, amt("BRUTO"), amt("OS"), amt("BONIF"),
        amt("NETO"), {"RECETAS", 'N', 6}, {"UNIDADES", 'N', 7}, {"DESDE", 'D', 8},
        {"HASTA", 'D', 8}, {"PERIODO", 'C', 6}, {"TIPO", 'C', 2}, {"ID_ENTI", 'N', 4},
        {"ID_MANDATA", 'N', 4}, {"ID_COS1", 'N', 4}, {"ID_COS2", 'N', 4}}},
      {"trova_6",
       {{"ID_SUC", 'N', 4}, {"COMPTE", 'C', 2}, {"NUMERO", 'N', 6}, {"FECHA", 'D', 8},
        {"PTO_VTA", 'N', 2}, {"TIPOPAGO", 'C', 1}, {"DESC_PAGO", 'C', 4}, amt("IMP_PAGO"),
        {"TAR_LOT1", 'C', 6}, {"TAR_CUP1", 'C', 8}, {"TAR_AUT1", 'C', 8}, {"OBS", 'C', 40}}},
      {"trova_7",
       {{"ID_SUC", 'N', 4}, {"ID_COMPRA", 'N', 6}, {"FECHA", 'D', 8}, {"HORA", 'C', 8},
        {"CODIGO", 'C', 7}, amt("PRECIO"), amt("COSTO"), {"CANTIDAD", 'N', 8},
        {"DEPTO", 'N', 4}, {"ID_CONCEPT", 'N', 4}, {"VENDEDOR", 'N', 4},
        {"ID_SUC_ORI", 'N', 4}}},
      {"trova__x",
       {{"ID_TIPO", 'C', 1}, {"ID_PELAGO", 'C', 10}, {"DESCRIP", 'C', 30},
        {"DESC_TIPO", 'C', 20}, {"ID_KESTRUM", 'C', 15}}},
  };
  // The map lives until the program ends, so the pointers and views handed out below never dangle.
  return all;
}

}  // namespace

// A lookup goes through the same static map as every other call, so the first caller pays for
// building it.
const std::vector<xb::FieldSpec>* interfaceLayout(std::string_view table) {
  // Matching is exact and case-sensitive: "trova_1" finds its layout, while "TROVA_1" or
  // "trova_1.dbf" give nullptr.
  const auto it = layouts().find(table);
  // The pointer goes straight into the map's value; nothing changes the map after it is built, so
  // the address stays stable.
  return it == layouts().end() ? nullptr : &it->second;
}

// Each view points into a key of the static map rather than into a copy.
std::vector<std::string_view> interfaceTables() {
  std::vector<std::string_view> names;
  // Walks the map in key order, so '_' (0x5F) sorts after the digits (0x30..0x39) and "trova_0" ..
  // "trova_7" come before "trova__x".
  for (const auto& [name, fields] : layouts()) names.push_back(name);
  // Returns all nine names: trova_0 through trova_7, then trova__x.
  return names;
}

}  // namespace pel2tro2
