// File names of the suite on this machine: the data root "\PLG\", drive letters,
// backslash paths, names that the code spells in any case, and names built from table data.
#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace xb::sys {

// NAME with its backslashes made slashes (the suite's separator made this machine's).
std::string slashes(std::string_view name);
// NAME starts with a drive letter and a colon ("F:\SUC2", "c:x").
bool hasDrive(std::string_view name);

// The directory that stands for "\PLG\": $PLG_ROOT, else /var/lib/pelago/PLG.
std::filesystem::path dataRoot();

// The directory that stands for the root of drive LETTER ("F:\"): $XB_DRIVE_F and so on.
// Nothing when no setting maps that drive.
std::optional<std::filesystem::path> driveRoot(char letter);

// A path as the system writes it ("\PLG\VADEMECU\vade.dbf", "F:\SUC2\PRODUCTO",
// "sub\file.txt") made a path of this machine: backslashes become slashes; a drive letter
// that a setting maps (driveRoot) stands for that directory; a leading "\PLG\" on any
// other drive, or on none, becomes dataRoot(); every existing component is matched
// without regard to case (the first match in directory order wins) and components that
// do not exist are kept as written, so the result can name a file to create.
// Nothing when the name is on a drive that no setting maps: such a file is not here,
// and the root of this machine's file system never stands in for it.
std::optional<std::filesystem::path> mapName(std::string_view systemPath);

// The same for a name taken from table data (a branch's directory, a registry's file):
// besides an unmapped drive, nothing for a name that holds a ".." component, wildcards
// ("*", "?") or control bytes, or that starts at a root other than "\PLG\" or a mapped
// drive. A refused name is treated by the callers as a file that does not exist.
std::optional<std::filesystem::path> mapDataName(std::string_view name);

// The same for a name the pharmacy configured (a branch's DIRECTORIO): it may point
// anywhere on this machine, so ".." components and a rooted name (absolute here) are
// followed; nothing only for a blank name, wildcards or control bytes, or an unmapped drive.
std::optional<std::filesystem::path> mapConfiguredName(std::string_view name);

// mapName, with an empty path (which names no file) for a name that maps nowhere.
std::filesystem::path localPath(std::string_view systemPath);

// Finds PATH's components case-blind (see mapName); returns PATH itself when nothing
// better is found.
std::filesystem::path resolveCaseBlind(const std::filesystem::path& path);

// DIR joined with NAME, where NAME comes from table data (a registry name): refuses with
// an xb::Error (BASE/2010 "Invalid file name", naming NAME) a name that is empty, absolute,
// carries a drive letter, a ".." component, wildcards or control bytes, so the result
// never leaves DIR. Backslashes in NAME are separators; the result is resolved case-blind.
std::filesystem::path safeJoin(const std::filesystem::path& dir, std::string_view name);
// The same check without the throw.
bool isSafeName(std::string_view name);

}  // namespace xb::sys
