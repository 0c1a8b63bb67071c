// The one error of the data layer: a file that cannot be used as it stands. Its message names the
// file, the object path and the field, as far as they are known:
//   content/levels/003.json: object 'Level_003/BowlingAnchor/Bowling': field 'Bowling.hideEffect': no template 'Effects/Pop'
#pragma once

#include <stdexcept>
#include <string>

namespace engine {

class DataError : public std::runtime_error {
 public:
  DataError(std::string file, std::string objectPath, std::string field, std::string problem);

  const std::string& file() const { return file_; }
  const std::string& objectPath() const { return objectPath_; }
  const std::string& field() const { return field_; }
  const std::string& problem() const { return problem_; }

 private:
  std::string file_, objectPath_, field_, problem_;
};

}  // namespace engine
