/*
 * Tests a capture that scans an HID backend, claims InterfaceTable slots for collections whose
 * identity matches a table row, and tells a sink about each change. It uses Send for an interface
 * present or lost, and Post for a refused interface and for the single first-pass message.
 * RecordingSink logs every call and, inside Send, checks that the table already reflects the
 * reported change, so the capture must update a slot before announcing it. Most tests call Pass on
 * the test thread, so the sink holds every message by the time Pass returns; others run the
 * capture thread through StartCapture and StopCapture and wait on the sink with deadlines. Two
 * wrapper backends make every open fail as a permission refusal, or report plugs through files in
 * a watched folder.
 */
#include "devicelink/DeviceCapture.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <filesystem>
#include <fstream>

#include "TestDevices.h"
#include "platform/DebugLog.h"
#include "platform/hid/DevicePath.h"

namespace korvan::devicelink {
namespace {

using namespace std::chrono_literals;
using platform::VirtualHidBackend;
using platform::VirtualHidDevice;

// Message id the capture is given and posts, with wParam 0, after its first pass.
constexpr std::uint32_t kFirstPass = 0xC123;

// One sink call as recorded; sent tells Send from Post, and the defaulted equality lets whole
// message vectors be compared.
struct Message {
    std::uint32_t id;
    std::uintptr_t wParam;
    bool sent;
    bool operator==(const Message&) const = default;
};

// Records the messages; Send also checks that the slot it names is already complete.
class RecordingSink : public ICaptureSink {
  public:
    // Keeps a reference, so the table must outlive the sink; CaptureTest declares table_ before
    // sink_ for this.
    explicit RecordingSink(const InterfaceTable& table) : table_(table) {}
    bool Send(std::uint32_t message, std::uintptr_t wParam, std::intptr_t,
              platform::Event&) override {
        const InterfaceSlot slot = table_.Slot(wParam);
        // A present slot must already be marked present with a non-empty path; a lost slot must
        // already be cleared of both.
        const bool complete = message == kMsgInterfacePresent ? slot.present && !slot.path.empty()
                                                              : !slot.present && slot.path.empty();
        // Returning true tells the capture the message was handled.
        Record({message, wParam, true}, complete);
        return true;
    }
    void Post(std::uint32_t message, std::uintptr_t wParam, std::intptr_t) override {
        Record({message, wParam, false}, true);
    }
    // Waits until `count` messages arrived (a deadline, not a sleep).
    std::vector<Message> WaitFor(std::size_t count, std::chrono::milliseconds deadline = 3s) {
        std::unique_lock lock(mutex_);
        // The predicate is checked before any wait, so a deadline of 0ms gives an immediate
        // snapshot; on timeout the shorter list comes back and the caller checks its size.
        changed_.wait_for(lock, deadline, [&] { return messages_.size() >= count; });
        return messages_;
    }
    bool AllComplete() const {
        std::lock_guard lock(mutex_);
        return allComplete_;
    }

  private:
    void Record(Message m, bool complete) {
        std::lock_guard lock(mutex_);
        messages_.push_back(m);
        // Latches: one incomplete Send keeps AllComplete false for the rest of the test.
        allComplete_ = allComplete_ && complete;
        changed_.notify_all();
    }
    const InterfaceTable& table_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Message> messages_;
    bool allComplete_ = true;
};

// Members initialise in declaration order, so backend_, table_ and sink_ exist before capture_ is
// built on them, and capture_ is destroyed first.
class CaptureTest : public ::testing::Test {
  protected:
    // All four collections of a product's interface 1 (the command and event ones among them).
    std::vector<std::shared_ptr<VirtualHidDevice>> AddProduct(std::uint16_t pid,
                                                              const testing::Bytes& descriptor) {
        std::vector<std::shared_ptr<VirtualHidDevice>> added;
        // Every collection gets the same descriptor and attributes; only the collection number in
        // its name differs.
        for (std::uint32_t col = 1; col <= 4; ++col) {
            auto d =
                std::make_shared<VirtualHidDevice>(platform::InterfaceName(0x320F, pid, 1, col),
                                                   HidAttributes{0x320F, pid, 1}, descriptor);
            backend_->Add(d);
            added.push_back(d);
        }
        return added;
    }
    std::shared_ptr<VirtualHidDevice> AddHeadset() {
        auto d = std::make_shared<VirtualHidDevice>(platform::InterfaceName(0x0C76, 0x1630, 3, 0),
                                                    HidAttributes{0x0C76, 0x1630, 1},
                                                    testing::kHeadsetInterface);
        backend_->Add(d);
        return d;
    }

    std::shared_ptr<VirtualHidBackend> backend_ = std::make_shared<VirtualHidBackend>();
    InterfaceTable table_;
    RecordingSink sink_{table_};
    DeviceCapture capture_{table_, sink_, kFirstPass, backend_};
};

// The table has 11 rows; FindSlot returns -1 when no row has that vendor, product, kind and role,
// and partner links run between rows of one product.
TEST(InterfaceTableRows, SlotOperations) {
    InterfaceTable table;
    ASSERT_EQ(table.Size(), 11u);
    EXPECT_EQ(table.FindSlot(0x320F, 0x5088, kKindKeyboardReceiver, kRoleEvent), 3);
    EXPECT_EQ(table.FindSlot(0x0C76, 0x1630, kKindHeadset, kRoleCommand), 10);
    EXPECT_EQ(table.FindSlot(0x320F, 0x5055, kKindMouse, kRoleCommand), -1);
    EXPECT_EQ(table.PartnerOf(0), 2);
    EXPECT_EQ(table.PartnerOf(7), 5);
    EXPECT_FALSE(table.Slot(8).hasPartner);
    EXPECT_FALSE(table.BothRoutesPresent(0));
    ASSERT_TRUE(table.ClaimAbsent(0x320F, 0x5088, 1, 4, 0xFF1C, 0x92, "virtual:r"));
    EXPECT_TRUE(table.BothRoutesPresent(0));
    EXPECT_FALSE(table.BothRoutesPresent(2));  // its partner (slot 0) is absent
    EXPECT_FALSE(table.BothRoutesPresent(8));  // no partner at all
    // Equality ignores presence, partner data and path; the slot is taken only once.
    InterfaceSlot identity = SupportedInterfaces()[2];
    EXPECT_EQ(identity, table.Slot(2));
    EXPECT_EQ(table.IndexOf(identity), 2);
    // Usage is part of the identity: a different usage makes IndexOf miss.
    identity.usage = 0x93;
    EXPECT_EQ(table.IndexOf(identity), -1);
    EXPECT_FALSE(table.ClaimAbsent(0x320F, 0x5088, 1, 4, 0xFF1C, 0x92, "virtual:again"));
}

TEST_F(CaptureTest, AReceiverKeyboardFillsItsTwoSlots) {
    AddProduct(0x5088, testing::kVendorInterface);
    ASSERT_TRUE(capture_.Pass());
    // Pass ran synchronously, so a zero deadline is enough; slot 3 is sent before slot 2, and the
    // post comes last.
    const auto messages = sink_.WaitFor(3, 0ms);
    // Collections 1 and 2 match no row and are never probed.
    EXPECT_EQ(messages, (std::vector<Message>{{kMsgInterfacePresent, 3, true},
                                              {kMsgInterfacePresent, 2, true},
                                              {kFirstPass, 0, false}}));
    EXPECT_TRUE(sink_.AllComplete());
    EXPECT_TRUE(table_.Slot(2).present);
    EXPECT_EQ(table_.Slot(2).path,
              platform::InterfaceName(0x320F, 0x5088, 1, 4).insert(0, "virtual:"));
    EXPECT_FALSE(table_.Slot(0).present);
    // The next pass finds nothing new and posts nothing more.
    ASSERT_TRUE(capture_.Pass());
    // Asking for four with no wait proves the count stayed at three.
    EXPECT_EQ(sink_.WaitFor(4, 0ms).size(), 3u);
}

TEST_F(CaptureTest, UnknownUsagePageIsIgnored) {
    // The command and event collections of the cable keyboard, but not of our usage pages.
    const testing::Bytes vendorOnly = {
        0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0x85, 0x01, 0x75, 0x08, 0x95, 0x01,
        0x81, 0x02, 0xC0, 0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0x85, 0x02, 0x75,
        0x08, 0x95, 0x01, 0x81, 0x02, 0xC0, 0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01,
        0x85, 0x03, 0x75, 0x08, 0x95, 0x01, 0x81, 0x02, 0xC0, 0x06, 0x00, 0xFF, 0x09,
        0x01, 0xA1, 0x01, 0x85, 0x04, 0x75, 0x08, 0x95, 0x01, 0x81, 0x02, 0xC0};
    // Product 0x5055 has rows in the table, yet with these collections neither slot 0 nor slot 1
    // is claimed and only the first-pass post arrives.
    AddProduct(0x5055, vendorOnly);
    ASSERT_TRUE(capture_.Pass());
    EXPECT_EQ(sink_.WaitFor(1, 0ms), (std::vector<Message>{{kFirstPass, 0, false}}));
    EXPECT_FALSE(table_.Slot(0).present);
    EXPECT_FALSE(table_.Slot(1).present);
}

TEST_F(CaptureTest, NoEnumerationWhileEverySlotIsPresent) {
    for (std::uint16_t pid : {0x5055, 0x5088, 0x50EF, 0x221D, 0x1004})
        AddProduct(pid, testing::kVendorInterface);
    AddHeadset();
    // Five products and the headset fill all 11 slots in one pass.
    ASSERT_TRUE(capture_.Pass());
    EXPECT_FALSE(table_.AnyAbsent());
    EXPECT_EQ(sink_.WaitFor(12, 0ms).size(), 12u);  // 11 present, the first-pass message
    // Enumerations counts full listings by the backend; later passes must leave it unchanged while
    // no slot is absent.
    const std::size_t listed = backend_->Enumerations();
    ASSERT_TRUE(capture_.Pass());
    ASSERT_TRUE(capture_.Pass());
    EXPECT_EQ(backend_->Enumerations(), listed);  // only existence checks
}

TEST_F(CaptureTest, AReplugBetweenTwoPassesIsALossAndAnArrival) {
    auto headset = AddHeadset();
    ASSERT_TRUE(capture_.Pass());
    headset->Unplug();
    headset->Plug();  // the same path again, but not the interface that was probed
    ASSERT_TRUE(capture_.Pass());
    ASSERT_TRUE(capture_.Pass());
    // Across the two later passes the capture reports the loss of slot 10 before its arrival, each
    // through Send.
    EXPECT_EQ(sink_.WaitFor(4, 0ms), (std::vector<Message>{{kMsgInterfacePresent, 10, true},
                                                           {kFirstPass, 0, false},
                                                           {kMsgInterfaceLost, 10, true},
                                                           {kMsgInterfacePresent, 10, true}}));
}

// Send waits, as a window message does, until the UI thread has handled it; here the UI thread
// is the test itself, busy stopping the capture.
class UiThreadSink : public ICaptureSink {
  public:
    // Signals that a Send is under way, then blocks until cancel or handled is set; only handled,
    // index 1 in WaitAny, counts as delivered, so a cancel or the limit returns false.
    bool Send(std::uint32_t, std::uintptr_t, std::intptr_t, platform::Event& cancel) override {
        sending.Set();
        // The limit only keeps a broken stop from hanging the test run.
        return platform::Event::WaitAny({&cancel, &handled}, 5s) == 1;
    }
    void Post(std::uint32_t, std::uintptr_t, std::intptr_t) override {}
    // Manual reset keeps each event set once raised, so the test can check it afterwards.
    platform::Event sending{platform::ResetMode::Manual};
    platform::Event handled{platform::ResetMode::Manual};
};

TEST_F(CaptureTest, AStopEndsASendThatWaitsForTheStopper) {
    AddHeadset();
    UiThreadSink ui;
    DeviceCapture capture(table_, ui, kFirstPass, backend_);
    // Created before the thread starts so its log lines are collected.
    platform::ScopedDebugCapture debug;
    ASSERT_TRUE(capture.StartCapture());
    // Waits until the thread is blocked inside Send before stopping it.
    ASSERT_TRUE(ui.sending.Wait(5s));
    EXPECT_EQ(capture.StopCapture(), platform::WorkerThread::StopResult::Ended);
    // handled is never set, so only the stop's cancel event could have ended the Send.
    EXPECT_FALSE(ui.handled.IsSet());
    EXPECT_TRUE(debug.Contains("抓取设备线程设定退出"));
}

// Nodes that are there but refuse this user, as hidraw nodes do without the udev rule.
class RefusingBackend final : public platform::IHidBackend {
  public:
    // Wraps another backend and forwards listing, ownership, instance and description to it.
    explicit RefusingBackend(std::shared_ptr<platform::IHidBackend> inner)
        : inner_(std::move(inner)) {}
    std::optional<std::vector<std::string>> Enumerate() override { return inner_->Enumerate(); }
    bool Owns(std::string_view path) const override { return inner_->Owns(path); }
    // Every open fails, so each matching collection reaches the refusal path.
    std::unique_ptr<platform::IHidHandle> Open(const std::string&, platform::OpenAccess) override {
        return nullptr;
    }
    std::optional<std::uint64_t> Instance(const std::string& path) override {
        return inner_->Instance(path);
    }
    // Any path the inner backend still has counts as refused for permission, not as gone.
    bool AccessDenied(const std::string& path) override { return inner_->Exists(path); }
    std::optional<platform::HidInterfaceInfo> Describe(const std::string& path) override {
        return inner_->Describe(path);
    }

  private:
    std::shared_ptr<platform::IHidBackend> inner_;
};

TEST_F(CaptureTest, ARefusedInterfaceIsReportedOnceAndLeftAbsent) {
    platform::ScopedDebugCapture debug;
    AddProduct(0x1004, testing::kVendorInterface);
    InterfaceTable table;
    RecordingSink sink{table};
    // A separate table, sink and capture over the refusing wrapper; the fixture's capture_ is
    // never run here.
    DeviceCapture capture{table, sink, kFirstPass, std::make_shared<RefusingBackend>(backend_)};
    ASSERT_TRUE(capture.Pass());
    ASSERT_TRUE(capture.Pass());
    // Each refused collection is posted once, for the window to say what is wrong.
    constexpr std::uintptr_t kPad = 0x320F1004;
    // Two passes still give only two refusals, one per collection, so a refusal is not repeated on
    // later passes.
    EXPECT_EQ(sink.WaitFor(4, 0ms), (std::vector<Message>{{kMsgInterfaceRefused, kPad, false},
                                                          {kMsgInterfaceRefused, kPad, false},
                                                          {kFirstPass, 0, false}}));
    EXPECT_FALSE(table.Slot(8).present);
    // The pad's command and event collections, each once however many passes find them.
    EXPECT_EQ(debug.Count("no permission to open"), 2u);
    EXPECT_TRUE(debug.Contains("vid_320f&pid_1004&mi_01&col04"));
}

TEST_F(CaptureTest, AFailedEnumerationEndsTheLoop) {
    backend_->SetEnumerationFails(true);
    // A failed listing makes Pass return false, which ends the thread's loop.
    EXPECT_FALSE(capture_.Pass());
    // Nothing reaches the sink, not even the first-pass post.
    EXPECT_TRUE(sink_.WaitFor(1, 0ms).empty());
}

TEST_F(CaptureTest, ThreadReportsArrivalsAndLossesAndStopsOnItsEvent) {
    platform::ScopedDebugCapture debug;
    // WaitFor's default three-second deadline keeps a stalled thread from hanging the test; the
    // size check then fails instead.
    ASSERT_TRUE(capture_.StartCapture());
    ASSERT_EQ(sink_.WaitFor(1).size(), 1u);  // the first pass, with nothing attached
    auto headset = AddHeadset();
    auto messages = sink_.WaitFor(2);
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[1], (Message{kMsgInterfacePresent, 10, true}));
    // Timed from before the unplug, so the bound covers both noticing the loss and sending it.
    const auto lostAt = std::chrono::steady_clock::now();
    headset->Unplug();
    messages = sink_.WaitFor(3);
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_EQ(messages[2], (Message{kMsgInterfaceLost, 10, true}));
    EXPECT_LT(std::chrono::steady_clock::now() - lostAt, 1s);  // about one pass
    EXPECT_FALSE(table_.Slot(10).present);
    // Every Send seen from the thread found the table already updated.
    EXPECT_TRUE(sink_.AllComplete());

    // Plugged again: found again.
    headset->Plug();
    EXPECT_EQ(sink_.WaitFor(4).back(), (Message{kMsgInterfacePresent, 10, true}));
    EXPECT_EQ(capture_.StopCapture(), platform::WorkerThread::StopResult::Ended);
    EXPECT_TRUE(debug.Contains("抓取设备线程设定退出"));
}

// The virtual devices, with a file in a folder for each one plugged, as device nodes are.
class WatchedBackend final : public platform::IHidBackend {
  public:
    // Forwards everything to its own VirtualHidBackend and names the folder as the one to watch
    // for hotplug.
    explicit WatchedBackend(std::filesystem::path folder) : folder_(std::move(folder)) {}
    std::optional<std::vector<std::string>> Enumerate() override { return devices_->Enumerate(); }
    bool Owns(std::string_view path) const override { return devices_->Owns(path); }
    std::unique_ptr<platform::IHidHandle> Open(const std::string& path,
                                               platform::OpenAccess access) override {
        return devices_->Open(path, access);
    }
    std::optional<std::uint64_t> Instance(const std::string& path) override {
        return devices_->Instance(path);
    }
    std::optional<platform::HidInterfaceInfo> Describe(const std::string& path) override {
        return devices_->Describe(path);
    }
    std::vector<platform::HotplugFolder> HotplugFolders() const override {
        return {{folder_, "hidraw"}};
    }
    std::shared_ptr<VirtualHidBackend> devices_ = std::make_shared<VirtualHidBackend>();

  private:
    std::filesystem::path folder_;
};

// With the safety pass an hour away, only the watched folder can bring the plug and the unplug.
TEST(WatchedCaptureTest, PlugAndUnplugSeenInTheWatchedFolderArePassedOnAtOnce) {
    // The process id keeps concurrent test runs out of each other's folder.
    const auto folder =
        std::filesystem::temp_directory_path() / ("capture-watch-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    auto backend = std::make_shared<WatchedBackend>(folder);
    InterfaceTable table;
    RecordingSink sink(table);
    // The last argument is the interval of the safety pass; at one hour it cannot fire during the
    // test.
    DeviceCapture capture(table, sink, kFirstPass, backend, 1h);
    ASSERT_TRUE(capture.StartCapture());
    ASSERT_EQ(sink.WaitFor(1).size(), 1u);  // the first pass, with nothing attached
    auto headset = std::make_shared<VirtualHidDevice>(platform::InterfaceName(0x0C76, 0x1630, 3, 0),
                                                      HidAttributes{0x0C76, 0x1630, 1},
                                                      testing::kHeadsetInterface);
    // The device is added before its file appears, so the pass the file triggers can already find
    // it.
    backend->devices_->Add(headset);
    // A temporary stream creates the empty file and closes it at the end of the statement.
    std::ofstream(folder / "hidraw0") << "";
    auto messages = sink.WaitFor(2);
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[1], (Message{kMsgInterfacePresent, 10, true}));
    // Unplugged before the file is removed, so the pass triggered by the removal sees it gone.
    headset->Unplug();
    std::filesystem::remove(folder / "hidraw0");
    messages = sink.WaitFor(3);
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_EQ(messages[2], (Message{kMsgInterfaceLost, 10, true}));
    EXPECT_EQ(capture.StopCapture(), platform::WorkerThread::StopResult::Ended);
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace korvan::devicelink
