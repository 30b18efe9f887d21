#pragma once

#include <string>
#include <string_view>

class CCameraSearcher;

// The cache file: a 2-byte little-endian count N, then N CameraInfo blocks of
// 1400 bytes, nothing else.

// Adds the cached cameras to the table in file order, at most kMaxCameras
// (main window's thread). Returns whether a non-empty regular file was found
// and read; anything else at the path (a FIFO, a folder) is not read.
bool LoadCameraCache(CCameraSearcher* searcher, const std::string& path);

// Writes the table to the cache file, replacing the old file only once the new
// one is complete. A file that cannot be written is reported in one line on
// standard error, with the reason. Until a search clears the table, a table
// holding fewer cameras than the loaded file held (a file beyond kMaxCameras) is
// not saved, so that file is not cut. Returns false when the file could not be written.
bool SaveCameraCache(CCameraSearcher* searcher, const std::string& path);

// SaveCameraCache without the line on standard error, for a program that words
// its own: 0 when the file was written (or kept), else the errno value.
int WriteCameraCache(CCameraSearcher* searcher, const std::string& path);

// The cache file beside the program: the program's path cut after the last "."
// of its file name, followed by "cache" (".../Prog.exe" gives ".../Prog.cache").
// A file name without "." gives "cache" in the current directory.
std::string CameraCachePath(std::string_view program_path);

// The cache file of a program whose own folder is not writable, such as one
// installed under /usr: $XDG_DATA_HOME/velarion/cache, or
// ~/.local/share/velarion/cache when that variable is empty or not an absolute
// path. Empty when neither variable gives a folder.
std::string UserDataCameraCachePath();

// The cache file of the program file at program_path: CameraCachePath's while
// the program's folder is writable (a build folder, a copy in a folder of the
// user's), else UserDataCameraCachePath, whose folders are made when missing.
std::string ProgramCameraCachePath(std::string_view program_path);
