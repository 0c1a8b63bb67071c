/*
 * Builds the exception's message from whichever location parts are not empty, and keeps the parts
 * separately for callers that need them.
 */
#include "engine/data/data_error.h"

namespace engine {
namespace {

std::string Compose(const std::string& file, const std::string& path, const std::string& field,
                    const std::string& problem) {
  std::string s = file.empty() ? "<data>" : file;
  if (!path.empty()) s += ": object '" + path + "'";
  if (!field.empty()) s += ": field '" + field + "'";
  return s + ": " + problem;
}

}  // namespace

// The base is initialised first, so Compose reads the strings before they are moved into the
// members.
DataError::DataError(std::string file, std::string objectPath, std::string field, std::string problem)
    : std::runtime_error(Compose(file, objectPath, field, problem)),
      file_(std::move(file)),
      objectPath_(std::move(objectPath)),
      field_(std::move(field)),
      problem_(std::move(problem)) {}

}  // namespace engine
