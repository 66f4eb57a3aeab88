// Whole runs of the program on a generated pharmacy, one per client variant, against the
// outputs checked by hand once (tests/data/export/<variant>/). Dates in the outputs are
// written relative to the day of the run ("{D-3}"), since the generated sales and Z
// closures are dated back from today. Set EXPORT_UPDATE_GOLDEN=1 to rewrite them.
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include <unistd.h>

#include "tests/export/fixture.h"
#include "xbase/core/date.h"

namespace exporttest {
namespace {

std::string leer(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Replaces every date near today (yyyymmdd or dd/mm/yyyy) by its distance from today.
std::string relativo(const std::string& s, int32_t hoy) {
  static const std::regex fecha(R"((\d{2})/(\d{2})/(\d{4})|\b(\d{4})(\d{2})(\d{2})\b)");
  std::string out;
  auto begin = std::sregex_iterator(s.begin(), s.end(), fecha);
  std::size_t last = 0;
  for (auto it = begin; it != std::sregex_iterator(); ++it) {
    const auto& m = *it;
    int32_t jd = m[1].matched ? xb::julianFromYmd(std::stoi(m[3]), std::stoi(m[2]), std::stoi(m[1]))
                              : xb::julianFromYmd(std::stoi(m[4]), std::stoi(m[5]), std::stoi(m[6]));
    out += s.substr(last, static_cast<std::size_t>(m.position()) - last);
    // Dates of the delimited copies stand unquoted between commas; eight digits inside a
    // quoted text (a document number, a CUIT) are not a date.
    const std::size_t at = static_cast<std::size_t>(m.position()), end = at + static_cast<std::size_t>(m.length());
    const bool enTexto = !m[1].matched && ((at > 0 && (s[at - 1] == '"' || s[at - 1] == '-')) ||
                                           (end < s.size() && (s[end] == '"' || s[end] == '-')));
    if (!enTexto && jd != 0 && jd > hoy - 800 && jd < hoy + 800)
      out += (m[1].matched ? "{d" : "{D") + std::to_string(jd - hoy) + "}";
    else
      out += m.str();
    last = static_cast<std::size_t>(m.position() + m.length());
  }
  return out + s.substr(last);
}

struct Variant {
  const char* name;
  const char* arg;
};

class EndToEnd : public ::testing::TestWithParam<Variant> {};

TEST_P(EndToEnd, TinyPharmacyMatchesTheCheckedOutputs) {
  const Variant v = GetParam();
  const auto dir = std::filesystem::temp_directory_path() / (std::string("export_e2e_") + v.name + "_" + std::to_string(getpid()));
  std::filesystem::remove_all(dir);
  const int32_t hoy = xb::today();
  const std::string d1 = xb::dtos(hoy - 7), d2 = xb::dtos(hoy - 1);
  ASSERT_EQ(std::system((std::string(MKSUITE_BIN) + " '" + dir.string() + "' --size tiny --seed 7 >/dev/null").c_str()), 0);
  const std::string cmd = "cd '" + dir.string() + "' && timeout 60 " TOLVO_BIN " '" + v.arg + "' " + d1 + " " + d2 +
                          " </dev/null >console.txt 2>errors.txt";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << leer(dir / "errors.txt");

  const auto golden = std::filesystem::path(XB_TEST_DATA) / "export" / v.name;
  const bool update = std::getenv("EXPORT_UPDATE_GOLDEN") != nullptr;
  for (const char* f : {"trova_0.txt", "trova_1.txt", "trova_2.txt", "trova_6.txt", "ajuste_z.txt", "console.txt"}) {
    SCOPED_TRACE(f);
    const std::string got = relativo(leer(dir / f), hoy);
    if (update) {
      std::filesystem::create_directories(golden);
      std::ofstream(golden / f, std::ios::binary) << got;
      continue;
    }
    EXPECT_EQ(got, leer(golden / f));
  }
  std::filesystem::remove_all(dir);
}

// Tests, the demo and the benchmark rely on mksuite giving the same pharmacy for the same
// seed and size on the same day, and another one for another seed.
TEST(Mksuite, SameSeedSameData) {
  const auto base = std::filesystem::temp_directory_path() / ("export_mksuite_seed_" + std::to_string(getpid()));
  std::filesystem::remove_all(base);
  for (const char* run : {"a 5", "b 5", "c 6"}) {
    const std::string name(run, 1), seed(run + 2);
    ASSERT_EQ(std::system((std::string(MKSUITE_BIN) + " '" + (base / name).string() + "' --size small --seed " + seed +
                           " >/dev/null").c_str()), 0);
  }
  for (const char* f : {"compenca.dbf", "compitem.dbf", "pagos.dbf", "log_zeta.dbf", "reg_afi.dbf"}) {
    SCOPED_TRACE(f);
    const std::string a = leer(base / "a" / f);
    EXPECT_FALSE(a.empty());
    EXPECT_EQ(a, leer(base / "b" / f));
    EXPECT_NE(a, leer(base / "c" / f));
  }
  std::filesystem::remove_all(base);
}

INSTANTIATE_TEST_SUITE_P(Variants, EndToEnd,
                         ::testing::Values(Variant{"standard", ""}, Variant{"zorafe", "ZORAFE"},
                                           Variant{"melkano", "melkano"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace exporttest
