// The message exchange between the application and the simulated ZAver
// (and Pim) applications in one sandbox: requests from ZAver reach the
// application's delegate once, responses go back through the general
// pasteboard and the ZAver response URL, with every result code of the
// send, and hostile URLs and pasteboard items change nothing.
#include "peerapps/peer_apps.h"
#include "peerapps/zaver_application.h"

#include <gtest/gtest.h>

#include <sstream>

#include "platform/ui/application.h"
#include "platform/ui/pasteboard.h"
#include "sdk/PimApi/IraveziApiEnvelope.h"
#include "sdk/PimApi/IraveziApiInterface.h"
#include "sdk/PimApi/IraveziApiUtil.h"
#include "sdk/PimApi/IraveziArchiving.h"
#include "sdk/PimApi/IraveziMessageObj.h"
#include "sdk/PimApi/IraveziMessagePack.h"
#include "sdk/PimApi/PimApiMessage.h"
#include "sdk/PimApi/PimArchiving.h"
#include "support/binary_plist_builder.h"
#include "support/run_until.h"
#include "support/sandbox_fixture.h"

namespace talvenor::testing {
namespace {

using peerapps::ZAverApplication;
using platform::Application;
using platform::Data;
using platform::URL;
using platform::Value;

// Stores every request it is handed and answers with the fixed value given at construction; the
// tests below pass true to accept and false to refuse.
class RequestDelegate final : public IraveziApiInterfaceDelegate {
 public:
  explicit RequestDelegate(std::optional<bool> answer) : answer_(answer) {}
  std::optional<bool> onIraveziReq(const std::shared_ptr<IraveziApiReq>& req) override {
    received.push_back(req);
    return answer_;
  }
  std::vector<std::shared_ptr<IraveziApiReq>> received;

 private:
  std::optional<bool> answer_;
};

// A delegate that does not answer onIraveziReq:.
class SilentDelegate final : public IraveziApiInterfaceDelegate {};

// Gives the digest of a seed, the form of item type the exchange accepts; distinct seeds keep each
// test's pasteboard items apart. The optional is dereferenced without a check.
std::string itemType(const std::string& seed) { return *IraveziApiUtil::md5(seed); }

// Platform 1 with sequence 7 and one text message is the request the tests expect to come back;
// platform 0 is used to test a send that sends nothing.
ZAverApplication::Request textRequest(std::int32_t platform = 1) {
  ZAverApplication::Request request;
  request.platform = platform;
  request.seq = 7;
  request.appId = "app-1";
  request.messages = platform::Array::make({Value(std::make_shared<IraveziTextMessageObjV1>("from ZAver"))});
  return request;
}

// Empty when nothing is stored under the type; the tests use this to see whether an item was read
// and cleared.
std::optional<Data> generalItem(const std::string& type) {
  return platform::Pasteboard::generalPasteboard()->dataForPasteboardType(type);
}

class ZAverExchangeTest : public SandboxTest {
 protected:
  ZAverExchangeTest() {
    // The shared application's opened URLs and its declining flag carry over between tests unless
    // reset on both construction and destruction.
    Application::reset();
    // ZAver must be installed for sendRequest and for the reply URL the application opens.
    EXPECT_TRUE(zaver_.install());
  }
  ~ZAverExchangeTest() override { Application::reset(); }

  // A request as the application receives it: decoded from ZAver's archive.
  static std::shared_ptr<IraveziApiReq> decodedRequest(const ZAverApplication::Request& request) {
    // A round trip through ZAver's archive gives the request exactly as the application would
    // decode it, so respFromReq sees the same object.
    return iravezi_archiving::unarchive(ZAverApplication::archiveOf(request)).asObjectOf<IraveziApiReq>();
  }

  ZAverApplication zaver_;
};

TEST_F(ZAverExchangeTest, ATextRequestReachesTheDelegateOnce) {
  const std::string type = itemType("zaver-1");
  auto url = zaver_.sendRequest(textRequest(), type);
  ASSERT_TRUE(url);
  // The URL ZAver opens uses the application's own scheme and names the pasteboard item holding
  // the archive.
  EXPECT_EQ(url->scheme(), "talvenorpimapi");
  ASSERT_TRUE(IraveziApiInterface::canOpenURL(url, nullptr));

  RequestDelegate delegate(true);
  EXPECT_TRUE(IraveziApiInterface::handleOpenURL(url, &delegate));
  ASSERT_EQ(delegate.received.size(), 1u);
  const auto& req = delegate.received[0];
  EXPECT_EQ(req->nPlatform(), 1);
  EXPECT_EQ(req->nSeq(), 7);
  EXPECT_EQ(req->sAppID(), "app-1");
  ASSERT_EQ(req->arrMessage()->count(), 1u);
  EXPECT_EQ(req->arrMessage()->objectAtIndex(0).asObjectOf<IraveziTextMessageObjV1>()->sText(), "from ZAver");
  // Handling reads the pasteboard item and then removes it, so the archive cannot be read twice.
  EXPECT_FALSE(generalItem(type));  // read once: the item is cleared

  EXPECT_FALSE(IraveziApiInterface::handleOpenURL(url, &delegate));  // a second read finds nothing
  EXPECT_EQ(delegate.received.size(), 1u);
  // An accepting answer sends nothing back to ZAver.
  EXPECT_TRUE(Application::sharedApplication()->openedURLs().empty());  // accepted: no reply
}

TEST_F(ZAverExchangeTest, ARefusedRequestIsAnsweredWithMinusOne) {
  auto url = zaver_.sendRequest(textRequest(), itemType("zaver-2"));
  RequestDelegate delegate(false);
  EXPECT_TRUE(IraveziApiInterface::handleOpenURL(url, &delegate));
  // The reply is delivered to ZAver asynchronously, so the test waits until ZAver has recorded a
  // URL.
  ASSERT_TRUE(runUntil([&] { return !zaver_.receivedURLs().empty(); }));

  const URL& reply = zaver_.receivedURLs().back();
  // The reply URL names the general pasteboard and the application's own item type, under which
  // the response was written.
  EXPECT_EQ(reply.absoluteString(), "iraveziapi.zaver.reqContent://kIravziReqContent/kIraveziRespContent"
                                    "?kPastboardName=com.apple.UIKit.pboard.general&kPastboardType=" +
                                        IraveziMessagePack::itemType());
  auto resp = zaver_.lastResponse();
  ASSERT_TRUE(resp);
  // A refusal is answered with return code -1, and the response carries the original request,
  // whose sequence 7 ties the two together.
  EXPECT_EQ(resp->nRetCode(), -1);
  ASSERT_TRUE(resp->objReq());
  EXPECT_EQ(resp->objReq()->nSeq(), 7);
}

TEST_F(ZAverExchangeTest, ADelegateWithoutTheMethodLeavesTheRequestHandled) {
  auto url = zaver_.sendRequest(textRequest(), itemType("zaver-3"));
  SilentDelegate delegate;
  // A delegate without the method still counts as handled, and no reply is opened.
  EXPECT_TRUE(IraveziApiInterface::handleOpenURL(url, &delegate));
  EXPECT_TRUE(Application::sharedApplication()->openedURLs().empty());
}

TEST_F(ZAverExchangeTest, ADecodedResponseIsNotHandedToTheDelegate) {
  auto resp = std::make_shared<IraveziApiResp>();
  resp->setNRetCode(5);
  // The item holds a response archive, not a request, so nothing reaches the delegate and handling
  // returns false.
  auto url = zaver_.sendArchive(*iravezi_archiving::archive(Value(resp)), itemType("zaver-4"));
  RequestDelegate delegate(true);
  EXPECT_FALSE(IraveziApiInterface::handleOpenURL(url, &delegate));
  EXPECT_TRUE(delegate.received.empty());
}

// The item type comes from the other application: anything but 32
// lower-case hex digits reads and clears nothing.
TEST_F(ZAverExchangeTest, ItemTypesOfAnotherFormReadAndClearNothing) {
  const Data archive = ZAverApplication::archiveOf(textRequest());
  // The list has a type-identifier name, a 31-digit digest, the pasteboard's own name, and 32
  // upper-case hex digits; each must be left untouched.
  for (const std::string& type : {std::string("public.utf8-plain-text"), itemType("x").substr(1),
                                  std::string(platform::Pasteboard::kGeneralPasteboardName),
                                  std::string("D41D8CD98F00B204E9800998ECF8427E")}) {
    auto url = zaver_.sendArchive(archive, type);
    ASSERT_TRUE(url) << type;
    RequestDelegate delegate(true);
    EXPECT_FALSE(IraveziApiInterface::handleOpenURL(url, &delegate)) << type;
    EXPECT_TRUE(delegate.received.empty()) << type;
    EXPECT_EQ(generalItem(type), archive) << type;
  }
}

// Only the item types of the exchange in progress are read and cleared:
// another application naming the application's own item type cannot read
// or erase the response waiting there for ZAver, and a response URL reads
// nothing while no request of the application awaits one.
TEST_F(ZAverExchangeTest, OnlyTheExchangesItemTypesAreReadOrCleared) {
  // ZAver's request is refused: the response waits for ZAver under T.
  RequestDelegate refuser(false);
  // A refused request leaves the response waiting under the application's own item type until
  // ZAver reads it.
  ASSERT_TRUE(IraveziApiInterface::handleOpenURL(zaver_.sendRequest(textRequest(), itemType("zaver-5")), &refuser));
  const std::string own = IraveziMessagePack::itemType();
  const std::optional<Data> pending = generalItem(own);
  ASSERT_TRUE(pending);

  const std::string base = "talvenorpimapi://kIravziReqContent/";
  const std::string others = itemType("another-application");
  // A response archive under a digest type that no request of the application awaits.
  const Data othersItem = iravezi_archiving::archive(Value(std::make_shared<IraveziApiResp>())).value();
  platform::Pasteboard::generalPasteboard()->setData(othersItem, others);
  // The first URL asks to read a request from the application's own type, the second asks to read
  // a response there, and the third reads a response under the other type while none is awaited.
  const std::string hostile[] = {
      base + "kIraveziReqContent?kPastboardName=com.apple.UIKit.pboard.general&kPastboardType=" + own,
      base + "kIraveziRespContent?kPastboardName=com.apple.UIKit.pboard.general&kPastboardType=" + own,
      base + "kIraveziRespContent?kPastboardType=" + others,
  };
  for (const std::string& text : hostile) {
    SCOPED_TRACE(text);
    RequestDelegate delegate(true);
    EXPECT_FALSE(IraveziApiInterface::handleOpenURL(URL::URLWithString(text), &delegate));
    EXPECT_TRUE(delegate.received.empty());
    // The waiting response must survive every hostile URL; the check repeats in each pass.
    EXPECT_EQ(generalItem(own), pending) << "the waiting response is still there";
    EXPECT_EQ(generalItem(others), othersItem) << "no response is awaited";
  }
  // ZAver still reads the response the application sent it.
  ASSERT_TRUE(runUntil([&] { return !zaver_.receivedURLs().empty(); }));
  // The response ZAver receives is still the -1 refusal.
  ASSERT_TRUE(zaver_.lastResponse());
  EXPECT_EQ(zaver_.lastResponse()->nRetCode(), -1);

  // A request of the application awaits a response: the response's own
  // item is read (and, being a response, not handed on) once.
  ASSERT_FALSE(IraveziMessagePack::packIraveziReqMessage(Data{'r'}, "app-1"));
  // Packing a request of the application makes one response awaited, whatever the packing call
  // returns.
  ASSERT_TRUE(IraveziMessagePack::isResponseAwaited());
  RequestDelegate delegate(true);
  const auto answer = URL::URLWithString(base + "kIraveziRespContent?kPastboardType=" + others);
  // The item is a response, so handleOpenURL returns false and the delegate sees nothing, but the
  // item is consumed and the wait ends.
  EXPECT_FALSE(IraveziApiInterface::handleOpenURL(answer, &delegate));
  EXPECT_FALSE(generalItem(others)) << "read once";
  EXPECT_FALSE(IraveziMessagePack::isResponseAwaited());
  platform::Pasteboard::generalPasteboard()->setData(othersItem, others);
  // With no response awaited any more, the same URL leaves the new item in place.
  EXPECT_FALSE(IraveziApiInterface::handleOpenURL(answer, &delegate));
  EXPECT_EQ(generalItem(others), othersItem) << "a second response is not awaited";
  EXPECT_TRUE(delegate.received.empty());
}

TEST_F(ZAverExchangeTest, BrokenUrlsAndItemsGiveNoAndTouchNothingElse) {
  // Items are written under digest types so that every case below has a well-formed name to point
  // at.
  auto general = platform::Pasteboard::generalPasteboard();
  const std::string kept = itemType("kept");
  general->setData(Data{'k'}, kept);
  const std::string base = "talvenorpimapi://kIravziReqContent/kIraveziReqContent";
  const std::string good = itemType("good");
  const std::string pim = itemType("pim-archive");
  // An archive in the Pim format, wrapping a message with a null object, is not a request of this
  // exchange.
  general->setData(pim_archiving::archive(Value(PimApiMessage::messageWithObject(nullptr))).value(), pim);
  const std::string damaged = itemType("damaged");
  // The bytes start like a binary plist header but carry nothing decodable.
  general->setData(Data{'b', 'p', 'l', 'i', 's', 't', '0', '0', 1, 2, 3}, damaged);
  const std::string empty = itemType("empty");
  general->setData(Data{}, empty);
  const std::string enormous = itemType("enormous");
  // 17u << 20 is 17,825,792 bytes of filler under one item.
  general->setData(Data(17u << 20, 'x'), enormous);
  const std::string others = itemType("others");
  ZAverApplication::Request strange = textRequest();
  // The messages are a string, a number and a dictionary instead of message objects.
  strange.messages = platform::Array::make({Value("text"), Value(42), Value(platform::Dictionary::make())});
  general->setData(ZAverApplication::archiveOf(strange), others);

  // Malformed queries: none, empty, junk separators, a key without a value, an empty value, a
  // 100,000-character value, 31 digits plus a percent escape, a valid type with nothing stored, a
  // duplicated key, and the damaged, empty and oversized items.
  const std::string cases[] = {
      base,
      base + "?",
      base + "?&&=&",
      base + "?kPastboardType",
      base + "?kPastboardType=",
      base + "?kPastboardType=" + std::string(100000, 'a'),
      base + "?kPastboardType=" + good.substr(0, 31) + "%41",
      base + "?kPastboardType=" + good,  // nothing under it
      base + "?kPastboardType=" + kept + "&kPastboardType=" + pim,
      base + "?kPastboardType=" + damaged,
      base + "?kPastboardType=" + empty,
      base + "?kPastboardType=" + enormous,
  };
  for (const std::string& text : cases) {
    RequestDelegate delegate(true);
    EXPECT_FALSE(IraveziApiInterface::handleOpenURL(URL::URLWithString(text), &delegate)) << text.substr(0, 120);
    EXPECT_TRUE(delegate.received.empty());
  }
  // With the key given twice, the later value is the one used, so the item named first is never
  // read or cleared.
  EXPECT_EQ(generalItem(kept), Data{'k'});  // named first, the last value counts

  // A request whose array holds other objects still arrives.
  RequestDelegate delegate(true);
  // The array is passed on as decoded even though none of its items is a message object.
  EXPECT_TRUE(IraveziApiInterface::handleOpenURL(URL::URLWithString(base + "?kPastboardType=" + others), &delegate));
  ASSERT_EQ(delegate.received.size(), 1u);
  EXPECT_EQ(delegate.received[0]->arrMessage()->count(), 3u);
}

// An archive of a request from platform 1 whose messages are `references`
// references to one text message "again", written object by object as a
// short archive of another application would be.
Data requestReferringToOneMessage(std::uint32_t references) {
  using Index = BinaryPlistBuilder::Index;
  // The archive is built by hand in NSKeyedArchiver's layout: $objects is a table, and each uid
  // value is an index into it.
  BinaryPlistBuilder list;
  auto key = [&](const char* text) { return list.asciiString(text); };
  // A class record names the class in $classname and lists the whole chain, the class first, in
  // $classes.
  auto classRecord = [&](std::vector<std::string> chain) {
    std::vector<Index> names;
    for (const std::string& name : chain) names.push_back(list.asciiString(name));
    return list.dictionary({{key("$classname"), names.front()}, {key("$classes"), list.array(names)}});
  };
  // Entries: 1 the request, 2 the message list, 3 the message, 4 its text,
  // then the class records.
  const Index request = list.dictionary({{key("$class"), list.uid(5)},
                                         {key("nPlatform"), list.integer(1)},
                                         {key("nSeq"), list.integer(7)},
                                         {key("arrMessage"), list.uid(2)}});
  // NS.objects repeats uid 3 `references` times, so a short archive names one message object over
  // and over.
  const Index messages = list.dictionary(
      {{key("$class"), list.uid(6)}, {key("NS.objects"), list.array(std::vector<Index>(references, list.uid(3)))}});
  const Index message = list.dictionary({{key("$class"), list.uid(7)}, {key("sText"), list.uid(4)}});
  // The table's order fixes the uids used above: 0 $null, 1 the request, 2 the list, 3 the
  // message, 4 its text, 5 to 7 the class records of the request, the array and the text message.
  const Index table = list.array(
      {key("$null"), request, messages, message, key("again"), classRecord({IraveziApiReq::kClassName, "NSObject"}),
       classRecord({"NSArray", "NSObject"}),
       classRecord({IraveziTextMessageObjV1::kClassName, IraveziBaseMessageObj::kClassName, "NSObject"})});
  return list.bytes(list.dictionary({{key("$archiver"), key("NSKeyedArchiver")},
                                     {key("$version"), list.integer(100000)},
                                     {key("$top"), list.dictionary({{key("object"), list.uid(1)}})},
                                     {key("$objects"), table}}));
}

// A request whose messages refer again and again to one message object, a
// short archive standing for many objects: within the unarchiver's bound
// on objects it reaches the delegate whole, past it it decodes to nothing
// like any refused archive. Either way the item is read once.
TEST_F(ZAverExchangeTest, RequestsReferringToOneMessageAgainAndAgainAreHeldToTheBound) {
  struct Case {
    const char* name;
    std::uint32_t references;
    bool reaches;
  };
  // 50,000 references lie within the unarchiver's bound and 160,000 lie beyond it; the bound
  // itself lies between the two.
  const Case cases[] = {{"50,000 references", 50000, true}, {"160,000 references", 160000, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string type = itemType(c.name);
    auto url = zaver_.sendArchive(requestReferringToOneMessage(c.references), type);
    ASSERT_TRUE(url);
    RequestDelegate delegate(true);
    EXPECT_EQ(IraveziApiInterface::handleOpenURL(url, &delegate), c.reaches);
    // The item is cleared whether decoding succeeds or not.
    EXPECT_FALSE(generalItem(type));
    ASSERT_EQ(delegate.received.size(), c.reaches ? 1u : 0u);
    if (!c.reaches) continue;
    EXPECT_EQ(delegate.received[0]->nSeq(), 7);
    const platform::ArrayRef messages = delegate.received[0]->arrMessage();
    ASSERT_EQ(messages->count(), c.references);
    auto first = messages->firstObject().asObjectOf<IraveziTextMessageObjV1>();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->sText(), "again");
    // The first and last entries are the same object, so the references were not decoded into
    // copies.
    EXPECT_EQ(messages->lastObject().asObject(), first);  // one object, shared
  }
}

TEST_F(ZAverExchangeTest, SendingAnswersEachResultCode) {
  auto app = Application::sharedApplication();
  // Builds a response from a request decoded as the application would receive it.
  auto respTo = [](const ZAverApplication::Request& request) {
    return IraveziApiResp::respFromReq(Value(decodedRequest(request)));
  };
  auto general = platform::Pasteboard::generalPasteboard();
  const std::string type = IraveziMessagePack::itemType();

  // A null response gives -1; platform 0 and a default-constructed response both give 0 while
  // writing nothing to the pasteboard.
  EXPECT_EQ(IraveziApiInterface::sendRespMessageToIraveziApp(nullptr), -1);
  EXPECT_EQ(IraveziApiInterface::sendRespMessageToIraveziApp(respTo(textRequest(0))), 0);
  EXPECT_FALSE(generalItem(type));  // platform 0: nothing sent
  EXPECT_EQ(IraveziApiInterface::sendRespMessageToIraveziApp(std::make_shared<IraveziApiResp>()), 0);

  ZAverApplication::Request invalid = textRequest();
  // A text of 1,048,577 characters, one more than 1,048,576, is expected to give code 3.
  invalid.messages = platform::Array::make({Value(std::make_shared<IraveziTextMessageObjV1>(std::string(1048577, 'x')))});
  EXPECT_EQ(IraveziApiInterface::sendRespMessageToIraveziApp(respTo(invalid)), 3);
  ZAverApplication::Request large = textRequest();
  // The array holds 10,485,760 bytes of data and no message object; the test expects code 3 for it
  // too.
  large.messages = platform::Array::make({Value(Data(10485760, 1))});  // no message object: valid, but too large
  EXPECT_EQ(IraveziApiInterface::sendRespMessageToIraveziApp(respTo(large)), 3);
  // Neither failing send opens a URL or leaves an item behind.
  EXPECT_TRUE(app->openedURLs().empty());
  EXPECT_FALSE(generalItem(type));

  EXPECT_EQ(IraveziApiInterface::sendRespMessageToIraveziApp(respTo(textRequest())), 0);
  ASSERT_TRUE(runUntil([&] { return !zaver_.receivedURLs().empty(); }));
  ASSERT_TRUE(zaver_.lastResponse());
  EXPECT_EQ(zaver_.lastResponse()->nRetCode(), 0);

  // When opening the URL is declined, the send answers 4, and the item it wrote is removed again.
  app->setDeclinesOpeningURLs(true);
  EXPECT_EQ(IraveziApiInterface::sendRespMessageToIraveziApp(respTo(textRequest())), 4);
  EXPECT_FALSE(generalItem(type));  // not left readable by every application
  app->setDeclinesOpeningURLs(false);

  // ZAver is reinstalled with only the "mzaver" scheme, which is expected to give 2; with ZAver
  // removed the send gives 1.
  zaver_.install({"mzaver"});
  EXPECT_EQ(IraveziApiInterface::sendRespMessageToIraveziApp(respTo(textRequest())), 2);
  zaver_.remove();
  EXPECT_EQ(IraveziApiInterface::sendRespMessageToIraveziApp(respTo(textRequest())), 1);
  // The send to a third application is expected to give 2 with ZAver removed.
  EXPECT_EQ(IraveziApiInterface::sendRespMessaageToThirdApp(respTo(textRequest()), "app"), 2);
  (void)general;
}

TEST_F(ZAverExchangeTest, InstallationAndSupportChecksFollowThePeers) {
  auto app = Application::sharedApplication();
  peerapps::PeerApps peers;
  std::ostringstream out;
  std::string error;
  zaver_.remove();
  // Platform 0 is Pim and platform 1 is ZAver; neither counts as installed once ZAver is removed.
  EXPECT_FALSE(IraveziApiInterface::isIraveziAppInstall(0));
  EXPECT_FALSE(IraveziApiInterface::isIraveziAppInstall(1));
  ASSERT_TRUE(peers.run("install pim mpim", out, &error)) << error;
  EXPECT_TRUE(IraveziApiInterface::isIraveziAppInstall(0));
  // An install with only its own scheme counts as installed but not as supporting the API, until
  // the ".reqContent" scheme is added.
  EXPECT_FALSE(IraveziApiInterface::isIraveziAppSupportIraveziApi(0));
  ASSERT_TRUE(peers.run("install pim mpim iraveziapi.pim.reqContent", out, &error)) << error;
  EXPECT_TRUE(IraveziApiInterface::isIraveziAppSupportIraveziApi(0));

  ASSERT_TRUE(peers.run("install zaver mzaver", out, &error)) << error;
  EXPECT_TRUE(IraveziApiInterface::installIphoneZAver());
  EXPECT_TRUE(IraveziApiInterface::isIraveziAppInstall(1));
  EXPECT_FALSE(IraveziApiInterface::iphoneZAverSupportApi());
  ASSERT_TRUE(peers.run("install zaver iraveziapi.zaver.reqContent", out, &error)) << error;
  // After ZAver is reinstalled with the API scheme, installIphoneZAver answers false while
  // isIraveziAppSupportIraveziApi(1) answers true.
  EXPECT_FALSE(IraveziApiInterface::installIphoneZAver());
  EXPECT_TRUE(IraveziApiInterface::isIraveziAppSupportIraveziApi(1));
  // The peers tool refuses to install ZAver with the "mpim" scheme.
  EXPECT_FALSE(peers.run("install zaver mpim", out, &error));
  // Platforms outside 0 and 1 answer false to both checks.
  for (int unknown : {-1, 2}) {
    EXPECT_FALSE(IraveziApiInterface::isIraveziAppInstall(unknown));
    EXPECT_FALSE(IraveziApiInterface::isIraveziAppSupportIraveziApi(unknown));
  }

  EXPECT_EQ(IraveziApiInterface::getIraveziAppInstallUrl(1), std::nullopt);
  IraveziApiInterface::registApp("app-1");
  IraveziApiInterface::openThirdApp("1234");
  ASSERT_FALSE(app->openedURLs().empty());
  EXPECT_EQ(app->openedURLs().back().absoluteString(), "iravezi1234.content://");
}

}  // namespace
}  // namespace talvenor::testing
