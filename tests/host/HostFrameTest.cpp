// The application frame: delayed destruction, callbacks, transactions,
// notification storage, window notifications and refused interfaces.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "HostTestFixture.h"
#include "VEKApplicationFrame.h"
#include "VEKCompassServices.h"
#include "VEKHostTesting.h"
#include "VEKSystem.h"

namespace {

// A subscriber that records what reaches it and can act on another one from
// inside its callback.
class Listener : public VEKEventSubscriber {
public:
  explicit Listener(std::vector<std::string>* log, const char* name) : log_(log), name_(name) {}
  // The log entry and the last* fields are written before the callback acts on another subscriber,
  // so a test can read them whatever the action then does. An entry reads name, colon, event, as
  // in "a:E".
  void OnEvent(const char* event, void* publisher, VEKNotification* notification, void* data, long id) {
    log_->push_back(name_ + ":" + event);
    lastPublisher = publisher;
    lastNotification = notification;
    lastData = data;
    lastId = id;
    if (releaseInCallback) {
      // The member is cleared before the release, so a second event reaching this listener cannot
      // release the same object twice.
      VEKBaseUnknown* victim = releaseInCallback;
      releaseInCallback = nullptr;
      victim->Release();
    }
    // The publisher arrives as void* and is cast back to VEKEventSubscriber*, so this listener
    // must be registered on a publisher dispatched under that type.
    if (unsubscribeInCallback)
      RemoveSubscriberCallbacksOf(unsubscribeInCallback, static_cast<VEKEventSubscriber*>(publisher));
  }
  static void RemoveSubscriberCallbacksOf(Listener* who, VEKEventSubscriber* publisher) {
    ::RemoveSubscriberCallbacks(who, publisher);
  }
  // The cast turns a Listener member into the general method type, so the subscriber passed with
  // it has to be a Listener; passing this guarantees that.
  void Listen(VEKEventSubscriber* publisher, const char* event, void* data = nullptr) {
    ::AddCallback(this, publisher, event, static_cast<VEKSubscriberMethod>(&Listener::OnEvent), data);
  }

  VEKBaseUnknown* releaseInCallback = nullptr;
  Listener* unsubscribeInCallback = nullptr;
  void* lastPublisher = nullptr;
  VEKNotification* lastNotification = nullptr;
  void* lastData = nullptr;
  long lastId = 0;

private:
  // Borrowed, not owned: the log must outlive every dispatch that can reach this listener, which
  // is why the tests declare it first.
  std::vector<std::string>* log_;
  std::string name_;
};

using Frame = HostTest;
using Log = std::vector<std::string>;

TEST_F(Frame, CallbackReceivesNameThenPublisherNotificationDataAndId) {
  Log log;
  VEKEventSubscriber* publisher = new VEKEventSubscriber;
  Listener* listener = new Listener(&log, "a");
  int data = 0;
  // A null subscriber or a null publisher is refused with 0, which is why a real registration is
  // recognised below by a nonzero id.
  EXPECT_EQ(::AddCallback(nullptr, publisher, "E", static_cast<VEKSubscriberMethod>(&Listener::OnEvent), nullptr), 0);
  EXPECT_EQ(::AddCallback(listener, nullptr, "E", static_cast<VEKSubscriberMethod>(&Listener::OnEvent), nullptr), 0);
  long id = ::AddCallback(listener, publisher, "E", static_cast<VEKSubscriberMethod>(&Listener::OnEvent), &data);
  EXPECT_NE(id, 0);
  VEKNotification* notification = new VEKNotification;
  VEKHostTesting::DispatchCallbacks(publisher, "E", notification);
  // An event name nobody subscribed to reaches no one, so the log still holds the single entry
  // "a:E" after two dispatches.
  VEKHostTesting::DispatchCallbacks(publisher, "Other", notification);
  EXPECT_EQ(log, Log{"a:E"});
  EXPECT_EQ(listener->lastPublisher, publisher);
  EXPECT_EQ(listener->lastNotification, notification);
  EXPECT_EQ(listener->lastData, &data);
  EXPECT_EQ(listener->lastId, id);

  ::RemoveSubscriberCallbacks(listener, publisher);
  VEKHostTesting::DispatchCallbacks(publisher, "E", notification);
  EXPECT_EQ(log.size(), 1u);
  notification->Release();
  listener->Release();
  publisher->Release();
}

TEST_F(Frame, DestroyedSubscriberOrPublisherEndsItsCallbacks) {
  Log log;
  VEKEventSubscriber* publisher = new VEKEventSubscriber;
  Listener* gone = new Listener(&log, "gone");
  Listener* stays = new Listener(&log, "stays");
  gone->Listen(publisher, "E");
  stays->Listen(publisher, "E");
  // This drops the only reference, so destruction itself must end the registration. "gone"
  // subscribed first, so a leftover entry would show up ahead of "stays:E" in the log.
  gone->Release();
  EXPECT_EQ(VEKHostTesting::CallbackCount(gone), 0);
  VEKHostTesting::DispatchCallbacks(publisher, "E", nullptr);
  EXPECT_EQ(log, Log{"stays:E"});
  // The same rule from the other side: destroying the publisher leaves the surviving subscriber
  // with no callbacks.
  publisher->Release();
  EXPECT_EQ(VEKHostTesting::CallbackCount(stays), 0);
  stays->Release();
}

TEST_F(Frame, CallbackEndedDuringDispatchIsNotCalled) {
  struct Row {
    const char* what;
    bool destroy;  // destroy the later subscriber, or only end its callbacks
  };
  for (Row row : {Row{"destroyed", true}, Row{"unsubscribed", false}}) {
    SCOPED_TRACE(row.what);
    Log log;
    VEKEventSubscriber* publisher = new VEKEventSubscriber;
    Listener* first = new Listener(&log, "first");
    Listener* later = new Listener(&log, "later");
    // Subscription order matters here: "first" has to be called while the entry of "later" is
    // still waiting in the same dispatch.
    first->Listen(publisher, "E");
    later->Listen(publisher, "E");
    if (row.destroy)
      first->releaseInCallback = later;
    else
      first->unsubscribeInCallback = later;
    VEKHostTesting::DispatchCallbacks(publisher, "E", nullptr);
    EXPECT_EQ(log, Log{"first:E"});
    // In the destroyed row the callback has already released the only reference to "later", so
    // releasing it here as well would be one release too many.
    if (!row.destroy) later->Release();
    first->Release();
    publisher->Release();
  }
}

TEST_F(Frame, DelayedDestructionReleasesTheCreatorsReferenceLaterAndOnce) {
  VEKCommand* command = new VEKCommand(nullptr, nullptr);
  command->RequestDelayedDestruction();
  command->RequestDelayedDestruction();
  // Two requests for one command leave one pending entry, and the object stays alive until the
  // run. A second entry would release a reference the creator does not have.
  EXPECT_EQ(VEKHostTesting::PendingDelayedDestructions(), 1);
  EXPECT_EQ(Live(), 1);
  EXPECT_EQ(VEKHostTesting::RunDelayedDestructions(), 1);
  EXPECT_EQ(Live(), 0);

  VEKCommand* shared = new VEKCommand(nullptr, nullptr);
  shared->AddRef();  // someone else still holds it
  shared->RequestDelayedDestruction();
  EXPECT_EQ(VEKHostTesting::RunDelayedDestructions(), 1);
  // The count goes from 2 to 1: the run gives back the creator's reference only, and the other
  // holder's is released by hand below.
  EXPECT_EQ(VEKHostTesting::RefCount(shared), 1u);
  shared->Release();
  EXPECT_EQ(VEKHostTesting::RunDelayedDestructions(), 0);
}

// An exit handler receives only an int, so the command reaches it through this global.
VEKCommand* g_exitCommand = nullptr;
int RequestDestructionAtExit(int) {
  g_exitCommand->RequestDelayedDestruction();
  return 0;
}

TEST_F(Frame, HostExitRunsExitHandlersBeforeDelayedDestructions) {
  // Handlers registered earlier in the process are run off first, so that the exit below deals
  // with this test's handler alone.
  VEKHostTesting::RunExitHandlers();
  g_exitCommand = new VEKCommand(nullptr, nullptr);
  VEKCallOnExit(RequestDestructionAtExit, 0);
  VEKHostTesting::ExitHost();
  // The destruction is requested only from inside the handler. Had delayed destructions run first,
  // the command would still be counted here.
  EXPECT_EQ(Live(), 0);
  EXPECT_EQ(VEKHostTesting::ExitHandlerCount(), 0);
}

std::vector<VEKCommand*> g_transactionCalls;
VEKCommand* g_subscribeAgainAtEnd = nullptr;
void OnTransactionEnd(VEKCommand* command, int type, VEKCommand* same) {
  EXPECT_EQ(type, 1);
  EXPECT_EQ(command, same);
  g_transactionCalls.push_back(command);
  // Each subscription serves one end: it is removed and may be renewed.
  VEKApplication::MainApplication()->RemoveSubscribe(1, command);
  // Renewal has to follow the removal: subscriptions are merged per command, so subscribing first
  // would add nothing and the removal would then take the only entry away.
  if (command == g_subscribeAgainAtEnd)
    VEKApplication::MainApplication()->Subscribe(1, command, nullptr, OnTransactionEnd);
}

TEST_F(Frame, TransactionSubscriptionsAreMergedPerCommandAndCalledAtTheEnd) {
  VEKApplication* application = VEKApplication::MainApplication();
  g_transactionCalls.clear();
  VEKCommand* a = new VEKCommand(nullptr, nullptr);
  VEKCommand* b = new VEKCommand(nullptr, nullptr);
  EXPECT_EQ(application->Subscribe(1, a, nullptr, OnTransactionEnd), 0);
  EXPECT_EQ(application->Subscribe(1, a, nullptr, OnTransactionEnd), 0);
  EXPECT_EQ(application->Subscribe(1, b, nullptr, OnTransactionEnd), 0);
  // Three subscriptions for two commands count as 2, since the repeated one for the first command
  // is merged.
  EXPECT_EQ(VEKHostTesting::SubscriptionCount(application, 1), 2);
  g_subscribeAgainAtEnd = b;  // renewed inside its own call: not called twice
  VEKHostTesting::EndTransaction(application);
  EXPECT_EQ(g_transactionCalls, (std::vector<VEKCommand*>{a, b}));
  // Both entries were removed in their callbacks and only b renewed its own, so 2 becomes 1.
  EXPECT_EQ(VEKHostTesting::SubscriptionCount(application, 1), 1);

  b->Release();  // a destroyed command is never called back
  EXPECT_EQ(VEKHostTesting::SubscriptionCount(application, 1), 0);
  g_transactionCalls.clear();
  VEKHostTesting::EndTransaction(application);
  EXPECT_TRUE(g_transactionCalls.empty());
  // The entry of this command was already removed in its callback, and removing one that is not
  // there answers -1.
  EXPECT_EQ(application->RemoveSubscribe(1, a), -1);
  g_subscribeAgainAtEnd = nullptr;
  a->Release();
}

TEST_F(Frame, NotificationStorageIsRecycled) {
  VEKNotification* first = new VEKNotification;
  // The address is kept as a plain void* because the object is gone by the time it is compared.
  void* address = first;
  first->Release();
  EXPECT_EQ(Live(), 0);
  VEKNotification* second = new VEKNotification;
  EXPECT_EQ(static_cast<void*>(second), address);
  second->Release();
}

TEST_F(Frame, OpeningAndClosingAWindowNotifyTheLayout) {
  Log log;
  VEKFrmLayout* layout = new VEKFrmLayout;
  VEKHostTesting::SetCurrentLayout(layout);
  // The frame keeps its own reference to the current layout, so the test can give up the creator's
  // and go on using the pointer until ResetFrame.
  layout->Release();
  EXPECT_EQ(VEKFrmLayout::GetCurrentLayout(), layout);
  EXPECT_EQ(layout->GetCurrentWindow(), nullptr);
  Listener* listener = new Listener(&log, "l");
  listener->Listen(layout, VEKFrmWindow::WINDOW_CREATED());
  listener->Listen(layout, VEKFrmWindow::WINDOW_DELETED());

  VEKFrmWindow* window = new VEKFrmWindow("w");
  VEKHostTesting::OpenWindow(layout, window);
  window->Release();  // the layout holds it
  EXPECT_EQ(layout->GetCurrentWindow(), window);
  // Clearing the current window does not close it: no deletion is logged until CloseWindow, which
  // also drops the layout's reference.
  VEKHostTesting::SetCurrentWindow(layout, nullptr);
  EXPECT_EQ(layout->GetCurrentWindow(), nullptr);
  VEKHostTesting::CloseWindow(layout, window);
  EXPECT_EQ(log, (Log{std::string("l:") + VEKFrmWindow::WINDOW_CREATED(),
                      std::string("l:") + VEKFrmWindow::WINDOW_DELETED()}));
  EXPECT_EQ(Live(), 2);  // the layout and the listener; the window is gone
  listener->Release();
  VEKHostTesting::ResetFrame();
  EXPECT_EQ(VEKFrmLayout::GetCurrentLayout(), nullptr);
}

TEST_F(Frame, WindowRefusesAnInterfaceWithTheChosenCodeUntilAnsweringAgain) {
  VEKFrmWindow* window = new VEKFrmWindow;
  // The code asked for and the code expected are separate because a refusal with S_OK must still
  // come back as a failure.
  struct Row {
    const IID* iid;
    HRESULT code;
    HRESULT expected;
  };
  const Row rows[] = {{&IID_VEKIPLMCompassBehaviorMngt, E_NOTIMPL, E_NOTIMPL},
                      {&IID_VEKIPLMCompassQuadrantsCustomizationMngt, E_FAIL, E_FAIL},
                      {&VEKEventSubscriber::ClassId(), E_NOINTERFACE, E_NOINTERFACE},
                      {&IID_VEKIPLMCompassBehaviorMngt, S_OK, E_NOINTERFACE}};  // never a success
  for (const Row& row : rows) {
    void* out = nullptr;
    VEKHostTesting::RefuseInterface(window, *row.iid, row.code);
    EXPECT_EQ(window->QueryInterface(*row.iid, &out), row.expected);
    EXPECT_EQ(out, nullptr);
    // The refusal is lifted before the next row, since the last row uses the same identifier as
    // the first.
    VEKHostTesting::AnswerInterface(window, *row.iid);
    ASSERT_GE(window->QueryInterface(*row.iid, &out), 0);
    auto* answered = static_cast<VEKBaseUnknown*>(out);
    EXPECT_EQ(answered->GetImpl(0), window);
    // Each successful query hands over a reference. Released in every round, they leave only the
    // window alive at the end.
    answered->Release();
  }
  EXPECT_EQ(Live(), 1);
  window->Release();
}

}  // namespace
