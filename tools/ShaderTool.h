#pragma once
// The shader tool behind `fjshaders`, a library so tests can run it in
// process:
//
//   fjshaders build <folder>   writes every shader of the engine's set as
//                              <folder>/<name>.shader
//   fjshaders check <folder>   exits non-zero, naming each file, when a
//                              shader file there is missing or differs from
//                              what build would write
//
// The set's files live in data/Shaders/ of the source tree; after changing a
// description or a shader body, build them again and commit the files.
#include <iosfwd>
#include <string>
#include <vector>

namespace tools
{

int RunShaderTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

} // namespace tools
