// File names of the suite on this machine: the data root "\PLG\", backslash paths, names
// that the code spells in any case, and names built from table data.
#pragma once
#include <filesystem>
#include <string>
#include <string_view>

namespace xb::sys {

// The directory that stands for "\PLG\": $PLG_ROOT, else /var/lib/pelago/PLG.
std::filesystem::path dataRoot();

// A path as the system writes it ("\PLG\VADEMECU\vade.dbf", "C:\PLG\X", "sub\file.txt")
// made a path of this machine: backslashes become slashes, a leading "\PLG\" (with or
// without a drive letter) becomes dataRoot(), and every existing component is matched
// without regard to case (the first match in directory order wins). Components that do
// not exist are kept as written, so the result can name a file to create.
std::filesystem::path localPath(std::string_view systemPath);

// Finds PATH's components case-blind (see localPath); returns PATH itself when nothing
// better is found.
std::filesystem::path resolveCaseBlind(const std::filesystem::path& path);

// DIR joined with NAME, where NAME comes from table data (a registry name): refuses with
// an xb::Error (BASE/2010 "Invalid file name", naming NAME) a name that is empty, absolute,
// carries a drive letter or a ".." component, so the result never leaves DIR. Backslashes
// in NAME are separators; the result is resolved case-blind.
std::filesystem::path safeJoin(const std::filesystem::path& dir, std::string_view name);
// The same check without the throw.
bool isSafeName(std::string_view name);

}  // namespace xb::sys
