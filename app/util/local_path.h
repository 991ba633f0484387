// The resolver of local addresses: "/local" + an absolute local path, each component
// percent-escaped, names a file the program serves only when it lies inside one of the
// folders pages registered (their current local folder, the data folder's caches). The
// request path is outside input: every step refuses with its reason.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <variant>

namespace phonaria {

enum class LocalRefusal {
  kNotAbsolute,       // the decoded path does not start with "/"
  kBadEscape,         // "%" not followed by two hex digits
  kEncodedSeparator,  // "%2F" or "%5C": a separator hidden in one component
  kControl,           // a control character or NUL, raw or escaped
  kBackslash,         // "\" anywhere: no second separator
  kDotSegment,        // a "." or ".." component
  kEmptySegment,      // "//" or a trailing "/"
  kTooLong,           // longer than a path may be
  kOutsideRoots,      // not below any registered folder
  kLinkOut,           // below one by its name, outside it once links are followed
  kNotAFile,          // missing, a folder, or no regular file
};

// A short English reason, for logs and test messages.
std::string_view LocalRefusalText(LocalRefusal refusal);

// The lexical half: the escaped path (the request path after "/local", without its query)
// decoded into an absolute path with plain components; or why not.
std::variant<std::string, LocalRefusal> DecodeLocalRequest(std::string_view escaped);

// The whole resolution: DecodeLocalRequest, then the path must lie below one of `roots`
// (absolute folders ending with "/") by its name and, with links followed, below the same
// root's real folder, and be a regular file. The real path of that file, or why not.
std::variant<std::string, LocalRefusal> ResolveLocalRequest(std::string_view escaped,
                                                            std::span<const std::string> roots);

// The request path of an absolute local path: "/local" + every component escaped.
std::string LocalRequestPath(std::string_view absolute_path);

}  // namespace phonaria
