// TribuPay: the older Tribu client's payment object, in its minimal form:
// the facade it pays through, the application secret the caller gives and
// whether order records are kept on the device.
//
// Thread safety: main thread only.
#pragma once

#include <memory>
#include <string>

namespace talvenor {

class Tribu;

class TribuPay final {
 public:
  static std::shared_ptr<TribuPay> initPayWithTribu(std::shared_ptr<Tribu> tribu, std::string secretKey,
                                                    bool localMem);

  const std::shared_ptr<Tribu>& tribu() const { return tribu_; }
  bool keepsLocalRecords() const { return localMem_; }
  bool hasSecretKey() const { return !secretKey_.empty(); }

 private:
  std::shared_ptr<Tribu> tribu_;
  std::string secretKey_;  // the application secret: never logged or shown
  bool localMem_ = false;
};

}  // namespace talvenor
