// File names as the suite uses them: bare names relative to the default directory,
// default extensions, and letter case that does not matter (the suite spells the same
// table CONSOLID and consolid).
#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace xb::path {

// The existing file or directory that PATH names when letter case is ignored in every
// component (an exact match wins). "" when there is none.
std::string findCaseBlind(const std::string& path);

// NAME as a path: backslashes are separators; "\PLG\..." is the data root and a drive
// letter is the directory its setting names (see sys::mapName); other relative names are
// taken from SET DEFAULT (the working directory when empty); DEFAULT_EXT (".dbf") is added
// when NAME has no extension. When a file of that name exists in any letter case, its real
// path is returned, else the composed path (for creating it). A name on a drive that no
// setting maps names no file here: xb::Error DBFCDX/1001 "Open error" naming it (DOS
// error 3, path not found).
std::string resolve(std::string_view name, std::string_view defaultExt = {});

// The one way to turn a file or directory name taken from table data (a registry
// "\PLG\AFILIADO\..." built with a name read from a table) into a path of this machine, as
// resolve() does. Nothing when the name must not be followed: a ".." component, wildcards,
// control bytes, a root other than "\PLG\" or a mapped drive, or a drive that no setting
// maps. Callers treat nothing as a file that does not exist (FILE() false, no table).
std::optional<std::string> dataFile(std::string_view name, std::string_view defaultExt = {});

// The same for a name the pharmacy configured (a branch's DIRECTORIO "..\SUC2\PRODUCTO",
// "\SUC2\PRODUCTO", "F:\SUC2\PRODUCTO"): followed wherever it points on this machine, a
// relative name from SET DEFAULT, a rooted one as this machine's absolute path. Nothing
// for a blank name, wildcards, control bytes or a drive that no setting maps.
std::optional<std::string> configuredFile(std::string_view name, std::string_view defaultExt = {});

// True when NAME has no directory part (no separator of either kind, no drive letter).
bool isBare(std::string_view name);

// DIR joined with NAME taken from table data or from a user: refuses (xb::Error, BASE/2010
// "Invalid file name") a name that is absolute or climbs out of DIR with "..".
std::string safeJoin(const std::string& dir, std::string_view name);

bool hasExtension(std::string_view name);         // a dot after the last separator
std::string_view fileName(std::string_view path);  // after the last '/'
std::string_view dirName(std::string_view path);   // up to the last '/', "" when none
std::string baseName(std::string_view path);       // file name without extension
std::string replaceExtension(std::string_view path, std::string_view ext);  // ext with dot
bool exists(const std::string& path);

}  // namespace xb::path
