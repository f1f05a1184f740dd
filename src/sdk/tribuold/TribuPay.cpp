#include "sdk/tribuold/TribuPay.h"

namespace talvenor {

std::shared_ptr<TribuPay> TribuPay::initPayWithTribu(std::shared_ptr<Tribu> tribu, std::string secretKey,
                                                     bool localMem) {
  auto pay = std::make_shared<TribuPay>();
  pay->tribu_ = std::move(tribu);
  pay->secretKey_ = std::move(secretKey);
  pay->localMem_ = localMem;
  return pay;
}

}  // namespace talvenor
