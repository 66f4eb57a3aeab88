// The host programs' shared variables: the public memory variables that the sale,
// back-office and menu programs keep and that the tools module reads or sets.
//
// They live in the memory-variable registry, so that expression strings (VALID texts,
// pick-list columns) and C++ see one storage. host() gives typed views over them:
//   host().VDDR = 7;             // assigns the public VDDR
//   double v = host().VDDR;       // reads it; a missing variable is BASE/1003
#pragma once
#include <cstddef>
#include <string>

#include "xbase/core/value.h"

namespace tolvo {

// A view of the memory variable NAME; holds nothing but the name.
class HostVar {
 public:
  constexpr explicit HostVar(const char* name) : name_(name) {}
  const char* name() const { return name_; }
  bool exists() const;
  // Its value; FALLBACK when the host did not declare it.
  xb::Value valueOr(xb::Value fallback) const;
  // Its text; "" when it holds anything else or the host did not declare it.
  std::string textOrEmpty() const;
  // True only when it holds a logical true (not declared, or of another type: false).
  bool isTrue() const;
  // The variable itself; BASE/1003 when the host did not declare it.
  xb::Value& ref() const;
  xb::Value get() const { return ref(); }
  // Assigns the visible variable (a new private of the innermost scope when there is none,
  // as an assignment in the host's own code would do).
  void set(xb::Value v) const;

 private:
  const char* name_;
};

// The text V holds (a variable's or a field's value); "" when it holds anything else.
std::string textOf(const xb::Value& v);

class HostNum : public HostVar {
 public:
  using HostVar::HostVar;
  double num() const;  // BASE data-type error when the variable holds no number
  operator double() const { return num(); }
  const HostNum& operator=(double v) const;
};

class HostText : public HostVar {
 public:
  using HostVar::HostVar;
  std::string text() const;  // BASE data-type error when the variable holds no text
  operator std::string() const { return text(); }
  const HostText& operator=(std::string v) const;
};

class HostDate : public HostVar {
 public:
  using HostVar::HostVar;
  xb::Value date() const;  // BASE data-type error when the variable holds no date
  const HostDate& operator=(xb::Value v) const;  // a date value (the empty date included)
};

class HostFlag : public HostVar {
 public:
  using HostVar::HostVar;
  bool flag() const;  // BASE data-type error when the variable holds no logical
  operator bool() const { return flag(); }
  const HostFlag& operator=(bool v) const;
};

// An array variable (sale lines). Elements are 1-based, as the host's code indexes them.
class HostArray : public HostVar {
 public:
  using HostVar::HostVar;
  std::size_t size() const;
  // Element I (1-based); BASE/1132 bound error outside 1..size().
  xb::Value& at(std::size_t i) const;
  void resize(std::size_t n) const;  // new elements are Nil
};

struct Host {
  // Key codes.
  HostNum ESCAPAR{"ESCAPAR"}, ENTER{"ENTER"}, PGUP{"PGUP"}, PGDN{"PGDN"}, TEC_HOME{"TEC_HOME"},
      TEC_END{"TEC_END"}, TEC_INSE{"TEC_INSE"}, TEC_DELE{"TEC_DELE"};
  HostNum F1{"F1"}, F2{"F2"}, F3{"F3"}, F4{"F4"}, F5{"F5"}, F6{"F6"}, F7{"F7"}, F8{"F8"}, F9{"F9"};
  // Operator context.
  HostNum VDDR{"VDDR"}, CAJER{"CAJER"}, ID_SUC2{"ID_SUC2"}, TEC1{"TEC1"};
  HostText N_VDDR{"N_VDDR"}, PERFIL2{"PERFIL2"}, MAQUINA{"MAQUINA"};
  // Business date, status line, screen and font.
  HostText ARCH_FECHA{"ARCH_FECHA"}, SYS_FEC{"SYS_FEC"}, OLIN{"OLIN"};
  HostNum SCREENH{"SCREENH"}, _LETRA_S{"_LETRA_S"}, _LETRA_W{"_LETRA_W"};
  // Colour scheme and the notice left standing.
  HostText NORMAL{"NORMAL"}, REVERSO{"REVERSO"}, SUBRAYA{"SUBRAYA"}, INTENSO{"INTENSO"},
      INTENSO2{"INTENSO2"};
  HostNum TEL_1_FILA{"TEL_1_FILA"};
  HostVar TEL_1_X{"TEL_1_X"};  // saved screen bytes (text), as SAVESCREEN gives them
  // Sale lines.
  HostArray DESC{"DESC"}, CODIG2{"CODIG2"}, CANTID{"CANTID"};
  HostNum FLUJO2{"FLUJO2"}, TOPEMAX{"TOPEMAX"};
  // Entry fields and pick-list results, as the sale and back-office screens keep them.
  HostText COD_PROV2{"COD_PROV2"}, COS_L_PADR{"COS_L_PADR"}, CUIT2{"CUIT2"}, MATRIC2{"MATRIC2"},
      SUSU{"SUSU"}, NOMB2{"NOMB2"}, NOMMED2{"NOMMED2"}, CLIN2{"CLIN2"}, LA_FLA{"LA_FLA"},
      LIQ{"LIQ"}, CUAL{"CUAL"}, PERI_2{"PERI_2"}, TIPO22{"TIPO22"}, TIPO_FILT{"TIPO_FILT"},
      NOM_FILT{"NOM_FILT"}, QUE_TABX{"QUE_TABX"};
  HostNum MONI{"MONI"}, FAMIL{"FAMIL"}, LABOS{"LABOS"};
  HostDate F_PRES_2{"F_PRES_2"};
  HostVar ANULA_COB2{"ANULA_COB2"}, SOLO_LIQ2{"SOLO_LIQ2"};  // the concept's flags as stored
  HostNum CODCLI2{"CODCLI2"};
  // Traceability capture.
  HostText TRAZA_TZ{"TRAZA_TZ"}, TRAZA_CB{"TRAZA_CB"}, TRAZA_SE{"TRAZA_SE"}, TRAZA_LO{"TRAZA_LO"},
      ULT_LOTE{"ULT_LOTE"};
  HostDate TRAZA_VE{"TRAZA_VE"}, ULT_VENC{"ULT_VENC"};
  HostFlag TRAZA_OK{"TRAZA_OK"};
};

// The views (stateless: every read and write goes to the registry).
const Host& host();

// Declares, as PUBLIC, every host variable that does not exist yet, with the value a host
// program starts it with: key codes with their codes, numbers 0, arrays empty, empty dates,
// and texts blank at the width of the entry field or table field they stand for (CUIT2 13,
// NOMB2 and NOMMED2 25, CLIN2 6, TRAZA_TZ 60, TRAZA_CB 14, TRAZA_SE 20, TRAZA_LO and
// ULT_LOTE 10 ...), so that a GET on one shows the field at its width and SUBSTR/LEN read
// what a host's own declaration gives. Variables that exist keep their values. For the
// suite's C++ hosts and for tests.
void declareHostVars();

}  // namespace tolvo
