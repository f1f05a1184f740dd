// The platform's path operations on strings. Paths use "/" separators;
// repeated separators count as one and a trailing separator is ignored,
// except where noted. These work on text only and never touch the disk.
//
// Thread safety: pure functions; callable from any thread.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace talvenor::platform {

// "/tmp/scratch.tiff" -> "scratch.tiff"; "/tmp/" -> "tmp"; "/" -> "/".
std::string lastPathComponent(std::string_view path);

// "/tmp/scratch.tiff" -> "tiff"; ".profile" and "/tmp/" -> "".
std::string pathExtension(std::string_view path);

// "/tmp/scratch.tiff" -> "/tmp"; "/tmp" -> "/"; "scratch" -> "".
std::string stringByDeletingLastPathComponent(std::string_view path);

// "/tmp/scratch.tiff" -> "/tmp/scratch"; "/tmp/" -> "/tmp".
std::string stringByDeletingPathExtension(std::string_view path);

// "/tmp" + "a" -> "/tmp/a"; "" + "a" -> "a"; "/" + "a" -> "/a". The result
// has no repeated or trailing separators.
std::string stringByAppendingPathComponent(std::string_view path, std::string_view component);

// "/tmp/scratch" + "tiff" -> "/tmp/scratch.tiff"; "/tmp/" + "tiff" ->
// "/tmp.tiff". An empty path gives "".
std::string stringByAppendingPathExtension(std::string_view path, std::string_view extension);

// "/tmp/scratch" -> ["/", "tmp", "scratch"]; "tmp/scratch/" -> ["tmp",
// "scratch", "/"].
std::vector<std::string> pathComponents(std::string_view path);

// Joins components with "/". Empty components are dropped, so an empty
// first component gives no leading separator; a "/" component stands for
// the root.
std::string pathWithComponents(const std::vector<std::string>& components);

bool isAbsolutePath(std::string_view path);

}  // namespace talvenor::platform
