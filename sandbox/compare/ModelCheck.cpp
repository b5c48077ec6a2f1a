/*
 * Steps reference models of the colouring, the lock cache, the compass and injected faults beside
 * the script, and records where the module and the models first part. Before sends each command to
 * a Step method that advances the models and stores what to expect; OnEvent then compares what the
 * module did, and After settles the redraw requests collected meanwhile. Ask has the driver report
 * state and references for the same comparison, and BeforeEnd prepares the final one. Name ids
 * double as the models' integer ids and as indexes into the per-name vectors. After a failed
 * allocation or a raise, the fault model says which comparisons must be loosened or skipped.
 */
#include "ModelCheck.h"

#include <algorithm>
#include <utility>

#include "ModelCoverage.h"
#include "ModuleModel.h"
#include "VEKNavigationTree.h"
#include "VEKPLMLockCacheServices.h"

namespace vek_sandbox {

namespace {

constexpr int kNullId = vek_model::kNull;  // the models' null pointer

std::string Hex(long code) { return HexCode(code); }

std::string Joined(const std::vector<std::string>& items) {
  if (items.empty()) return "nothing";
  std::string out;
  for (const std::string& item : items) out += (out.empty() ? "" : "; ") + item;
  return out;
}

// An empty optional means the call left that output alone, which is shown differently from an
// output set to an empty string.
std::string ReadingText(long result, const std::optional<std::string>& status, const std::optional<std::string>& user) {
  std::string text = Hex(result);
  text += status ? ", lockStatus \"" + *status + "\"" : ", lockStatus untouched";
  text += user ? ", lockUser \"" + *user + "\"" : ", lockUser untouched";
  return text;
}

std::vector<int> Ints(const std::vector<NameId>& ids) { return {ids.begin(), ids.end()}; }

}  // namespace

// The per-name vectors get their size here once and are indexed by id without a bounds check, so
// the world must know its names before the check is constructed.
ModelCheck::ModelCheck(const SandboxWorld& world, Scope scope)
    : world_(world),
      scope_(scope),
      noRedraw_(world.Names().Size()),
      unresolvable_(world.Names().Size()),
      hostReferences_(world.Names().Size()),
      isWatched_(world.Names().Size()) {}

// Keeps the first disagreement and ignores later ones: once the models and the module have parted,
// what follows is mostly a consequence. index_ and line_ are those Before stored for the current
// command.
void ModelCheck::Part(const std::string& what, const std::string& module, const std::string& model) {
  if (!found_) found_ = ModelDisagreement{index_, line_, what, module, model};
}

// Kept apart from found_, so a disagreement noted here stops neither the stepping of the models
// nor the other comparisons. Again the first one stays.
void ModelCheck::PartQuietly(const std::string& what, const std::string& module, const std::string& model) {
  if (!quiet_) quiet_ = ModelDisagreement{index_, line_, what, module, model};
}

std::string ModelCheck::NameOf(NameId id) const { return id == kNoName ? "null" : std::string(world_.Name(id)); }

// Gives a reference so that steps can count up and down in place. The id indexes the vector
// directly, so callers must rule out kNoName first.
int& ModelCheck::HostReferences(NameId id) { return hostReferences_[static_cast<std::size_t>(id)]; }

// Collects the names whose references the next Ask reports. With Scope::Everything no list is
// needed, as Ask then reports all names; isWatched_ keeps a name from being listed twice.
void ModelCheck::Watch(NameId id) {
  if (id == kNoName || scope_ == Scope::Everything || isWatched_[static_cast<std::size_t>(id)]) return;
  isWatched_[static_cast<std::size_t>(id)] = 1;
  watched_.push_back(id);
}

// Builds the identity under which the lock-cache model files a component, from its id, its PLM
// identity if it has one, and the codes chosen for its queries. A component without chosen answers
// counts as answering 0; the null name gives kNullId with an empty key.
vek_model::CacheComponent ModelCheck::CacheKey(NameId id) const {
  if (id == kNoName) return {kNullId, ""};
  auto it = plm_.find(id);
  auto facts = componentFacts_.find(id);
  const ComponentFacts none;
  const ComponentFacts& f = facts == componentFacts_.end() ? none : facts->second;
  return vek_model::LockCacheModel::Identify(id,
                                             it == plm_.end() ? std::nullopt : std::optional<std::string>(it->second),
                                             f.component.value_or(0), f.identificator);
}

// A chosen code wins over a refusal; without one, a refused interface gives E_NOINTERFACE and the
// others 0.
long ModelCheck::WindowFacts::QueryResult(Refusable r) const {
  if (const std::optional<long>& chosen = queries[static_cast<std::size_t>(r)]) return *chosen;
  return Refuses(r) ? E_NOINTERFACE : 0;
}

// Null names keep their place in the result, so the keys stay parallel to the users and statuses
// of a write.
std::vector<vek_model::CacheComponent> ModelCheck::CacheKeys(const std::vector<NameId>& ids) const {
  std::vector<vek_model::CacheComponent> keys;
  keys.reserve(ids.size());
  for (NameId id : ids) keys.push_back(CacheKey(id));
  return keys;
}

// Tells whether the space would still find a record's key. For "plm:A1" the four-character prefix
// is cut and "A1" looked up; several components may share that identity, and one that is still
// resolvable is enough. Keys without the prefix do not resolve.
bool ModelCheck::Resolves(const std::string& key) const {
  if (key.rfind("plm:", 0) != 0) return false;
  auto it = byPlm_.find(key.substr(4));
  if (it == byPlm_.end()) return false;
  for (NameId id : it->second)
    if (!unresolvable_[static_cast<std::size_t>(id)]) return true;
  return false;
}

void ModelCheck::WatchComponents() {
  for (NameId id = 0; scope_ == Scope::Touched && static_cast<std::size_t>(id) < world_.Names().Size(); ++id)
    if (world_.Names().Kind(id) == NameKind::Component) Watch(id);
}

void ModelCheck::ExpectRedraws(const std::vector<int>& asked) {
  for (int id : asked) {
    Watch(id);
    // A component that does not answer VEKIRedrawEvent refuses it whatever
    // success is chosen; a chosen failure refuses it with that code.
    auto facts = componentFacts_.find(id);
    const std::optional<long> chosen = facts == componentFacts_.end() ? std::nullopt : facts->second.redraw;
    const long code = noRedraw_[static_cast<std::size_t>(id)] ? (chosen && *chosen < 0 ? *chosen : E_NOINTERFACE)
                                                              : chosen.value_or(0);
    // One pair for each request, repeats included: an id asked twice gives two pairs, which After
    // adds up to a count of 2.
    if (vek_model::Answered(vek_model::HostCallKind::RedrawQuery, code)) expectedRedraws_.emplace_back(id, 1);
  }
}

// Has to run before the module plays the command: steps such as StepOpen and StepClose ask the
// world which windows are open at that moment. The command is kept by pointer, so it must outlive
// the matching After.
void ModelCheck::Before(const Command& c, int index) {
  command_ = &c;
  index_ = index;
  line_ = c.line;
  expectedRead_.reset();
  expectedResult_.reset();
  expectedCompass_.reset();
  compassWindow_ = kNoName;
  // Returning here leaves memoryNext_ and raiseNext_ as they were, so a comment or blank line does
  // not use up a fault that is waiting for the next command. Once a disagreement is found the
  // models are no longer stepped.
  if (found_ || c.verb == Verb::Comment || c.verb == Verb::Blank) return;
  // The driver says again after the command what the next one meets.
  const bool own = c.verb == Verb::Memory || c.verb == Verb::Raise;
  // The Memory and Raise commands arm a fault rather than meet one, so they are not disturbed
  // themselves. disturbed_ covers both kinds of fault, raising_ just the raise; raising_ therefore
  // implies disturbed_.
  disturbed_ = !own && (memoryNext_ || raiseNext_);
  raising_ = !own && raiseNext_;
  memoryNext_ = raiseNext_ = false;
  const bool flag = coloring_.Flag();
  // A verb without a row is reported as a disagreement, while a row with a null step is accepted
  // as having nothing to model. A new verb therefore needs a row in Steps(), even if a null one.
  if (const StepRow* row = Steps().Find(c.verb); !row)
    Part(kCannotFollow, c.text, "cannot follow this command");
  else if (row->step)
    (this->*row->step)(c);
  // Remembers which command took the flag from set to clear, by comparing the model's flag before
  // and after the step.
  if (flag && !coloring_.Flag()) flagClear_ = {c.verb, c.id, c.line};
  if (c.verb == Verb::Color) {
    // Erased first, so that a colouring that leaves the window without an active record does not
    // keep the line of an earlier one.
    coloredAt_.erase(c.id);
    if (const auto* record = coloring_.FirstOf(c.id); record && record->active) coloredAt_[c.id] = c.line;
  }
  if (c.verb == Verb::Reset || c.verb == Verb::Unregister) coloredAt_.erase(c.id);
}

// Gives the script line of the window's active colouring, or 0 when there is none.
int ModelCheck::ColoredAt(NameId window) const {
  auto it = coloredAt_.find(window);
  return it == coloredAt_.end() ? 0 : it->second;
}

const VerbTable<ModelCheck::StepRow>& ModelCheck::Steps() {
  using M = ModelCheck;
  static const VerbTable<StepRow> steps = {
      {Verb::Open, &M::StepOpen},
      {Verb::Close, &M::StepClose},
      {Verb::Register, &M::StepRegister},
      {Verb::Unregister, &M::StepUnregister},
      {Verb::Component, &M::StepComponent},
      {Verb::Unload, &M::StepLoadUnload},
      {Verb::Load, &M::StepLoadUnload},
      {Verb::Container, &M::StepContainer},
      {Verb::Node, &M::StepNode},
      {Verb::Color, &M::StepColor},
      {Verb::Reset, &M::StepReset},
      {Verb::Lock, &M::StepLockUnlock},
      {Verb::Unlock, &M::StepLockUnlock},
      {Verb::Redeliver, &M::StepRedeliver},
      {Verb::Refresh, &M::StepRefresh},
      {Verb::EndTransaction, &M::StepEndTransaction},
      {Verb::Read, &M::StepRead},
      {Verb::Write, &M::StepWrite},
      {Verb::WriteOrReset, &M::StepWrite},
      {Verb::LateType, &M::StepLateType},
      {Verb::CheckType, &M::StepCheckType},
      {Verb::Exit, &M::StepExit},
      {Verb::Answers, &M::StepAnswers},
      {Verb::Host, &M::StepHost},
      {Verb::ComponentAnswers, &M::StepComponentAnswers},
      {Verb::HostService, &M::StepHostService},
      {Verb::Reload, &M::StepReload},
      {Verb::Lookup, &M::StepLookup},
      // Nothing to step: the driver tells what the models need of these (the
      // Layout, Environment and CompassTarget events).
      {Verb::Layout, nullptr},
      {Verb::Focus, nullptr},
      {Verb::Draw, nullptr},
      {Verb::Display, nullptr},
      {Verb::SetEnv, nullptr},
      {Verb::UnsetEnv, nullptr},
      {Verb::Activate, nullptr},
      {Verb::RefreshCompass, nullptr},
      // The Faults event after each command tells what these set.
      {Verb::Memory, nullptr},
      {Verb::Raise, nullptr},
  };
  return steps;
}

// The module is resident: a reload changes none of the models' state (the
// registrations, the colourings, the flag, the cache and its service stay).
void ModelCheck::StepReload(const Command&) {
  vek_model::Reached(vek_model::Reach::ModuleReloaded);
  // Compared with the text of the next Module event, which also clears it. Before resets the other
  // expectations but not this one.
  expectedModule_ = vek_model::ReloadOutcome();
}

void ModelCheck::StepLookup(const Command& c) {
  if (c.name == "VEKIGraphContainerAccess") vek_model::Reached(vek_model::Reach::ModuleLookedUp);
  expectedModule_ = vek_model::LookupAnswer(c.name);
}

void ModelCheck::StepOpen(const Command& c) {
  if (raising_) faults_.CacheDisturbed();  // the service's window notification
  windows_[c.id].refused = c.refused;
  // Opening a window starts from its refusals alone: codes chosen for an earlier window of the
  // same name are dropped.
  for (auto& query : windows_[c.id].queries) query.reset();
  // The service hears of new windows through the current layout, so the model is notified just
  // when there is one, and not when a window of that name is already open.
  if (!world_.OpenIn(c.id) && currentLayout_ != kNullId) cache_.WindowNotified(currentLayout_);
}

// The order matters when one command gives both. A new refusal list wipes the codes chosen
// earlier; the codes of this command are then laid on top and lift their own refusals. Refusing
// Access and choosing 0 for it at once leaves Access answered with 0.
void ModelCheck::StepAnswers(const Command& c) {
  WindowFacts& w = windows_[c.id];
  if (c.refuseGiven) {
    w.refused = c.refused;
    for (auto& query : w.queries) query.reset();
  }
  // A chosen code is answered with, the interface no longer refused.
  for (const RefusableInterface& i : kRefusable)
    if (const std::optional<long>& code = c.queryResults[static_cast<std::size_t>(i.which)]) {
      w.refused &= ~Bit(i.which);
      w.queries[static_cast<std::size_t>(i.which)] = *code;
    }
}

// Answers the command does not mention keep their earlier value. They are optionals, so a chosen 0
// counts as given.
void ModelCheck::StepComponentAnswers(const Command& c) {
  ComponentFacts& f = componentFacts_[c.id];
  if (c.redrawQuery) f.redraw = c.redrawQuery;
  if (c.componentQuery) f.component = c.componentQuery;
  if (c.identificatorResult) f.identificator = c.identificatorResult;
}

void ModelCheck::StepHostService(const Command&) { cache_.HostService(); }

// Settings the command leaves out are negative or empty and change nothing. The cache model is
// told that the event manager is gone just on the change from present to absent, not when it was
// absent already.
void ModelCheck::StepHost(const Command& c) {
  if (raising_) faults_.CacheDisturbed();
  if (c.eventManager == 0 && eventManager_) {
    cache_.EventManagerGone();
    eventManager_ = false;
  }
  if (c.eventManager == 1) eventManager_ = true;
  if (c.refreshEvents >= 0) refreshEvents_ = c.refreshEvents == 1;
  if (c.space >= 0) space_ = c.space == 1;
  if (c.eventManagerResult) eventManagerResult_ = *c.eventManagerResult;
  if (c.spaceResult) spaceResult_ = *c.spaceResult;
  if (c.resolveResult) resolveResult_ = *c.resolveResult;
  if (c.spaceWithFailure >= 0) spaceWithFailure_ = c.spaceWithFailure == 1;
}

void ModelCheck::StepClose(const Command& c) {
  if (raising_) faults_.CacheDisturbed();
  // The notification carries the index of the layout the window is in, which need not be the
  // current one. The world can still tell it because the window has not closed yet.
  if (VEKFrmLayout* layout = world_.OpenIn(c.id)) cache_.WindowNotified(world_.LayoutIndex(layout));
}

void ModelCheck::StepRegister(const Command& c) {
  // Taken before the model is stepped, as the fault model needs to know whether a manager and
  // records existed beforehand.
  const vek_model::FaultModel::ColoringBefore before{coloring_.Manager(), !coloring_.Records().empty()};
  coloring_.Register(c.id);
  faults_.RegisterPlayed(before, disturbed_);
  if (!before.manager) faults_.FlagDecided();  // a new manager clears it
}

void ModelCheck::StepUnregister(const Command& c) {
  const vek_model::FaultModel::ColoringBefore before{coloring_.Manager(), !coloring_.Records().empty()};
  bool takesOff = false;
  // Unregister drops this record and with it the references it holds, so what it names must be
  // watched while the record can still be read.
  if (const auto* record = coloring_.FirstOf(c.id)) {  // the one that goes
    for (const auto& indexed : record->index) Watch(indexed.first);
    for (int container : record->containers) Watch(container);
    takesOff = before.manager && record->active;
  }
  coloring_.Unregister(c.id);
  faults_.UnregisterPlayed(before, !coloring_.Records().empty(), coloring_.Manager(), disturbed_);
  if (takesOff) faults_.ColouringTakenOffByUnregister();
}

void ModelCheck::StepComponent(const Command& c) {
  // A far component is like any other to the models: only its address differs.
  if (c.far) vek_model::Reached(vek_model::Reach::ComponentFar);
  if (!c.plm.empty()) {
    plm_[c.id] = c.plm;
    // The reverse of plm_, as a list because components can share one identity; Resolves searches
    // it.
    byPlm_[c.plm].push_back(c.id);
  }
  noRedraw_[static_cast<std::size_t>(c.id)] = c.redraw ? 0 : 1;
  unresolvable_[static_cast<std::size_t>(c.id)] = c.resolvable ? 0 : 1;
  HostReferences(c.id) = 1;  // the world's
}

void ModelCheck::StepLoadUnload(const Command& c) {
  unresolvable_[static_cast<std::size_t>(c.id)] = c.verb == Verb::Load ? 0 : 1;
}

// A container starts with the world's own reference and gains one for each window listed: listed
// in two windows, it ends at 3.
void ModelCheck::StepContainer(const Command& c) {
  HostReferences(c.id) = 1;
  for (NameId w : c.ids) {
    windows_[w].containers.push_back(c.id);
    ++HostReferences(c.id);
  }
}

// The node begins with one reference of its own and holds one each on its container and its
// object, where it has them.
void ModelCheck::StepNode(const Command& c) {
  HostReferences(c.id) = 1;
  if (c.containerId != kNoName) ++HostReferences(c.containerId);
  if (c.objectId != kNoName) ++HostReferences(c.objectId);
  Watch(c.containerId);
  Watch(c.objectId);
}

// Turns the items into parallel lists as the colouring call takes them. Items A with 1,2,3,4 and B
// with 5,6,7,8 give ids {A, B} and values[0] = {1, 5}; values past the fourth are ignored.
void ModelCheck::StepColor(const Command& c) {
  WindowFacts& w = windows_[c.id];
  std::vector<int> ids;
  std::vector<int> values[4];
  ids.reserve(c.colors.size());
  for (const ColorItem& item : c.colors) {
    ids.push_back(item.id);
    Watch(item.id);
    for (std::size_t k = 0; k < item.values.size() && k < 4; ++k) values[k].push_back(item.values[k]);
  }
  // The colouring being replaced may give up its references, so its components and containers are
  // watched before Set changes the record.
  if (const auto* record = coloring_.FirstOf(c.id)) {  // the one coloured
    for (const auto& indexed : record->index) Watch(indexed.first);
    for (int container : record->containers) Watch(container);
  }
  for (int container : w.containers) Watch(container);
  // A null list is passed on as a null pointer, not as an empty list, so that the model can tell
  // the two apart. Set returns the ids whose redraw is requested.
  ExpectRedraws(coloring_.Set(c.id, vek_model::ColoringModel::Access{w.QueryResult(Refusable::Access), &w.containers},
                              c.nullList ? nullptr : &ids, std::move(values[0]), std::move(values[1]),
                              std::move(values[2]), std::move(values[3])));
  // The call is expected to report success whatever the window's access query answers; a refusal
  // shows in the icons and redraws instead.
  expectedResult_ = 0;
  if (disturbed_)
    faults_.ColoringDisturbed();
  else
    faults_.FlagDecided();
}

void ModelCheck::StepReset(const Command& c) {
  ExpectRedraws(coloring_.Reset(c.id));
  expectedResult_ = 0;
  if (disturbed_)
    faults_.ColoringDisturbed();
  else
    faults_.FlagDecided();
}

// A write of the cache, directly or through a notification, of these
// components; rewritten: the models know what it recorded for each, when
// it is not disturbed (a direct write that succeeds).
void ModelCheck::CacheTouched(const std::vector<NameId>& ids, bool tableBefore, bool rewritten) {
  if (raising_) faults_.CacheDisturbed();
  // Without a fault there is normally nothing to tell. The exception is a successful direct write
  // while some records are uncertain: it makes the state of the components it names known again.
  if (!disturbed_ && (!rewritten || !faults_.AnyCacheLoose())) return;
  std::vector<std::string> keys;
  for (NameId id : ids)
    if (id != kNoName) keys.push_back(CacheKey(id).key);
  faults_.CacheWritten(keys, tableBefore, disturbed_);
}

// Tells whether the models cannot say what the cache holds for this component, either because the
// whole table is uncertain or because its own key is. For the null name just the table counts.
bool ModelCheck::CacheLooseFor(NameId component) const {
  if (!faults_.AnyCacheLoose()) return false;
  return faults_.TableLoose() || (component != kNoName && faults_.CacheLoose(CacheKey(component).key));
}

// Models the notification the world publishes and then keeps until the next one. The new one takes
// a reference for each place in its list and the replaced one gives its own back, so a component
// listed twice counts twice.
void ModelCheck::StepLockUnlock(const Command& c) {
  if (!eventManager_) return;  // nothing publishes it
  for (NameId id : c.ids)
    if (id != kNoName) {
      ++HostReferences(id);
      Watch(id);
    }
  for (NameId id : keptIds_)
    if (id != kNoName) {
      --HostReferences(id);
      Watch(id);
    }
  keptIds_ = c.ids;
  // Each notification gets a fresh number. A redelivery publishes the same number again, which
  // lets the model treat it as the one already looked at; 0 stands for no notification yet.
  keptId_ = ++notifications_;
  keptLock_ = c.verb == Verb::Lock;
  keptUser_ = c.user;
  keptAnswers_ = {!c.derived, c.listResult};
  // Read before publishing, because the notification itself may make the table.
  const bool table = cache_.Table();
  Publish();
  CacheTouched(c.ids, table, false);
  for (NameId id : c.ids) Watch(id);
}

void ModelCheck::StepRedeliver(const Command&) {
  // Redelivery publishes the kept notification unchanged, so no host references move here.
  if (!keptId_ || !eventManager_) return;
  const bool table = cache_.Table();
  Publish();
  CacheTouched(keptIds_, table, false);
}

void ModelCheck::StepRefresh(const Command& c) {
  std::vector<NameId> named;
  for (NameId id : c.ids)
    if (id != kNoName) {
      named.push_back(id);
      Watch(id);
    }
  const bool table = cache_.Table();
  // Null names are dropped from the keys, but the second argument reflects the list as given. A
  // refresh naming just a null component has no keys and is still not empty: the service then goes
  // on to setOrResetValues, which may make the table.
  cache_.Refresh(CacheKeys(named), !c.ids.empty());
  CacheTouched(named, table, false);
}

void ModelCheck::StepEndTransaction(const Command&) {
  // The purge may let any of the cache's records go, and with it the
  // reference the record holds.
  for (const auto& [key, record] : cache_.Records()) Watch(record.holder);
  cache_.EndTransaction(
      [this](const std::string& key) {
        return vek_model::ResolveAnswer{resolveResult_, Resolves(key)};
      },
      vek_model::SpaceAnswer{spaceResult_, space_, spaceWithFailure_});
  // Without a certain table, the module may not have armed its purge.
  if (disturbed_ || faults_.TableLoose()) faults_.CacheDisturbed();
  cache_.EndTransaction([this](const std::string& key) { return Resolves(key); }, space_);
}

void ModelCheck::StepRead(const Command& c) {
  // Computed before the module's own call. Reading also moves the model forward, so it must happen
  // once for each read the module makes.
  expectedRead_ = Read(c.id);
  Watch(c.id);
  if (raising_) faults_.CacheDisturbed();  // the service it makes
}

void ModelCheck::StepWrite(const Command& c) {
  const bool table = cache_.Table();
  // A plain write always records, while WriteOrReset records for a nonzero set and otherwise just
  // forgets. The expected result then decides whether the write counts as having settled the
  // records.
  expectedResult_ = cache_.Write(CacheKeys(c.ids), c.users, c.statuses, c.verb == Verb::Write || c.set != 0);
  for (NameId id : c.ids) Watch(id);
  CacheTouched(c.ids, table, *expectedResult_ == 0);
}

void ModelCheck::StepLateType(const Command& c) { lateTypes_[c.name] = c.rendering; }

void ModelCheck::StepCheckType(const Command& c) {
  auto it = lateTypes_.find(c.name);
  // A type that was never declared late, or was declared without rendering, is expected to give 0.
  expectedResult_ = it != lateTypes_.end() && it->second ? 1 : 0;
  vek_model::Reached(*expectedResult_ ? vek_model::Reach::CheckTypeImplemented
                                      : vek_model::Reach::CheckTypeNotImplemented);
}

void ModelCheck::StepExit(const Command&) {
  // The exit empties the cache, so the references of components not named by this command change
  // too; hence all components are watched next.
  cache_.Exit();
  WatchComponents();
  if (raising_)
    faults_.ExitDisturbed();
  else
    faults_.CacheEmptied();
}

// The driver names the window the call reaches, before the call.
void ModelCheck::OnCompassTarget(const Event& e) {
  if (!command_) return;
  vek_model::CompassWindow compass;
  // A count of 0 means that there is no window to reach: compassWindow_ then stays kNoName, as
  // Before left it, and the expectation is computed for a compass that does not exist.
  if (e.count) {
    compassWindow_ = e.subject;
    const WindowFacts& facts = windows_[compassWindow_];
    compass.exists = true;
    compass.behaviorQuery = facts.QueryResult(Refusable::Behavior);
    compass.customizationQuery = facts.QueryResult(Refusable::Customization);
    compass.updateResult = e.code;
  }
  const Command& c = *command_;
  expectedCompass_ = c.verb == Verb::Activate ? vek_model::ActivateQuadrant(compass, c.name, c.value)
                                              : vek_model::RefreshCompass(compass, c.name);
}

// The kept notification reaches the service (when it is subscribed), which
// then holds it as the last one it looked at.
void ModelCheck::Publish() {
  cache_.LockUnlock(keptId_, CacheKeys(keptIds_), keptLock_, keptUser_, keptAnswers_);
  if (cache_.LastNotification() == keptId_) {
    rememberedId_ = keptId_;
    // A copy, since the next lock or unlock replaces keptIds_ while the module may go on holding
    // this notification.
    rememberedIds_ = keptIds_;
  }
}

// References the notification the module holds as its last one has on a
// component, where the world no longer keeps it itself.
int ModelCheck::RememberedReferences(NameId component) const {
  // While the world still keeps the same notification, its references are already among the
  // host's, and adding them here would count them twice. Otherwise each place in the list counts,
  // so a component listed twice gives 2.
  if (cache_.LastNotification() != rememberedId_ || rememberedId_ == keptId_) return 0;
  return static_cast<int>(std::count(rememberedIds_.begin(), rememberedIds_.end(), component));
}

vek_model::CacheReading ModelCheck::Read(NameId component) {
  // The model needs the environment, the layout and the host's answers because a read can also
  // make the service, which subscribes according to them.
  return cache_.Read(CacheKey(component), noReserveCache_, currentLayout_,
                     vek_model::ServiceAnswers{eventManagerResult_, eventManager_, refreshEvents_});
}

// What a display of the node with these candidates must call.
void ModelCheck::ExpectDisplay(const Event& e, const std::vector<int>& candidates,
                               std::vector<std::string>& expected) const {
  // Static, so that the reference below can bind to a lasting empty string when the event has no
  // default icon.
  static const std::string kNoIcon;
  const std::string& icon = e.defaultIcon ? *e.defaultIcon : kNoIcon;
  expected.emplace_back("ResetNodePixmaps");
  // A colour icon takes the primary place and moves the default icon to the secondary one, there
  // passed through isPixmapNameValid. Without a colour the default icon is set as it is.
  if (std::optional<std::string> colour = coloring_.ColorIcon(world_.ContainerOf(e.subject), candidates, drawn_)) {
    expected.push_back("SetNodePixmap(" + *colour + ")");
    expected.push_back("SetNodeSecondaryPixmap(" + std::string(VEKGraphNode::isPixmapNameValid(icon.c_str())) +
                       ",0,0,1)");
  } else {
    expected.push_back("SetNodePixmap(" + icon + ")");
  }
}

void ModelCheck::CompareDisplay(const Event& e) {
  std::vector<std::string> expected;
  const NameId object = world_.ObjectOf(e.subject);
  // Which components are candidates depends on what caused the display: rows and repaints use the
  // node's own object, a display command what it names. Any other cause leaves the expectation
  // empty, so that calls then count as a disagreement.
  if (e.kind == EventKind::Row || e.pixmaps == PixmapCause::Repaint) {
    ExpectDisplay(e, object == kNoName ? std::vector<int>{} : std::vector<int>{object}, expected);
  } else if (e.pixmaps == PixmapCause::Display && command_) {
    const Command& c = *command_;
    if (c.via == DisplayVia::Single) {
      // A single display of null expects no call at all, not even ResetNodePixmaps. The default
      // display of a node without an object differs: it still expects the reset and what follows
      // it.
      if (c.ids.front() != kNoName) ExpectDisplay(e, {c.ids.front()}, expected);
    } else if (c.via == DisplayVia::Default) {
      ExpectDisplay(e, object == kNoName ? std::vector<int>{} : std::vector<int>{object}, expected);
    } else {
      ExpectDisplay(e, Ints(c.ids), expected);
    }
  }
  bool agrees = e.calls == expected;
  // Exact agreement is tried first and loosened just when it fails, so uncertainty never turns
  // matching calls into a disagreement.
  if (!agrees && faults_.FlagLoose()) {
    // The colouring is uncertain: what holds whatever failed.
    const std::string icon = e.defaultIcon ? *e.defaultIcon : std::string();
    agrees =
        vek_model::FaultModel::DisplayAllowed(e.calls, icon, VEKGraphNode::isPixmapNameValid(icon.c_str()), raising_);
  } else if (!agrees && raising_ && e.calls.size() < expected.size()) {
    // A raise may end a display after any of its calls.
    agrees = std::equal(e.calls.begin(), e.calls.end(), expected.begin());
    if (agrees) vek_model::Reached(vek_model::Reach::FaultDisplayCutShort);
  }
  if (!agrees)
    Part("icons", "node " + NameOf(e.subject) + ": " + Joined(e.calls),
         "node " + NameOf(e.subject) + ": " + Joined(expected));
}

void ModelCheck::CompareRead(const CacheAnswer& got, const vek_model::CacheReading& expected, NameId component) {
  vek_model::CacheReading have{got.result, got.lockStatus, got.lockUser};
  if (CacheLooseFor(component)) {
    // The record may be the one written, an earlier one, or none.
    if (!vek_model::FaultModel::ReadAllowed(got.result, got.lockStatus, got.lockUser))
      Part("cache",
           "getCacheValue(" + NameOf(component) + ") = " + ReadingText(got.result, got.lockStatus, got.lockUser),
           "a record's answer or a miss");
    return;
  }
  if (!(have == expected))
    Part("cache", "getCacheValue(" + NameOf(component) + ") = " + ReadingText(got.result, got.lockStatus, got.lockUser),
         ReadingText(expected.result, expected.lockStatus, expected.lockUser));
}

// Each comparison that takes more than a line is a function of its own,
// named after its event.
void ModelCheck::OnEvent(const Event& e) {
  // After the first disagreement events are dropped altogether, including those that update facts
  // such as the layout, as nothing is compared with them any more.
  if (found_) return;
  switch (e.kind) {
    case EventKind::Note:
    case EventKind::EndOfScript:
    case EventKind::HostChange:
      break;
    case EventKind::Layout:
      // A negative code stands for no current layout and becomes the models' null.
      currentLayout_ = e.code < 0 ? kNullId : static_cast<int>(e.code);
      break;
    case EventKind::CompassTarget:
      OnCompassTarget(e);
      break;
    case EventKind::MetaObjectRequested:
    case EventKind::MetaClassMade:
    case EventKind::CommandMade:
      OnPassed(e);
      break;
    case EventKind::Environment:
      if (e.text == "PSD_NO_RESERVE_CACHE") noReserveCache_ = e.code != 0;
      break;
    case EventKind::Result:
      OnResult(e);
      break;
    case EventKind::Raised:
      if (!raising_) Part("exception", e.text, "no exception");
      break;
    case EventKind::Faults:
      OnFaults(e);
      break;
    case EventKind::HostFault:
      Part("host fault", e.text, "no host fault");
      break;
    case EventKind::Pixmaps:
      CompareDisplay(e);
      break;
    case EventKind::TreeBegin:
      // drawn_ names the window whose tree is being drawn until TreeEnd; ExpectDisplay hands it to
      // the colouring model when it asks for a node's icon.
      drawn_ = e.subject;
      break;
    case EventKind::TreeEnd:
      drawn_ = kNoName;
      break;
    case EventKind::Row:
      OnRow(e);
      break;
    case EventKind::NoTreeUpdate:
      Part("host", NameOf(e.subject) + " does not answer VEKIPLMCompassTreeUpdate", "the adapter");
      break;
    case EventKind::Compass:
      OnCompass(e);
      break;
    case EventKind::Redraw:
      gotRedraws_.emplace_back(e.subject, static_cast<int>(e.count));
      break;
    case EventKind::References:
      OnReferences(e);
      break;
    case EventKind::State:
      OnState(e);
      break;
    case EventKind::Module:
      if (expectedModule_ && e.text != *expectedModule_) Part("module", e.text, *expectedModule_);
      expectedModule_.reset();
      break;
    // holdsNothing_ is worked out by BeforeEnd, which must therefore have run before this event
    // arrives.
    case EventKind::LiveLeft:
      // While the colouring is uncertain a record may keep what the models
      // replaced (a colouring that failed as a whole keeps the one before):
      // only without records must nothing be left.
      if (holdsNothing_ && !faults_.MayKeepRecords() && (!faults_.ColoringLoose() || coloring_.Records().empty()) &&
          e.count != 0)
        Part("live components", std::to_string(e.count) + " left alive after the host exited", "none");
      break;
  }
}

// What the module passed the host where the contract fixes it: the lock
// cache service's metaclass and command base, the declared interface's
// metaclass (the host's own classes are not the module's to check).
void ModelCheck::OnPassed(const Event& e) {
  const PassedValues& p = e.passed;
  auto text = [](const std::optional<std::string>& t) { return t ? "\"" + *t + "\"" : std::string("null"); };
  if (e.kind == EventKind::CommandMade) {
    vek_model::Reached(vek_model::Reach::ServiceConstruction);
    const vek_model::CommandArguments want = vek_model::LockCacheModel::ServiceCommand();
    if (vek_model::CommandArguments{p.nullParent, p.name} != want)
      Part("passed", std::string("VEKCommand(") + (p.nullParent ? "null" : "a parent") + ", " + text(p.name) + ")",
           std::string("VEKCommand(") + (want.nullParent ? "null" : "a parent") + ", " + text(want.name) + ")");
    return;
  }
  if (e.kind == EventKind::MetaObjectRequested) {
    // Classes other than the service's are passed over, and so is a null name, since an empty
    // optional equals no name.
    if (p.className != std::optional<std::string>("VEKPLMLockCacheServices")) return;
    vek_model::Reached(vek_model::Reach::MetaObjectArguments);
    // The size comes from the class declaration compiled here, so this check and the module must
    // be built from the same header.
    const vek_model::MetaObjectArguments want =
        vek_model::LockCacheModel::ServiceMetaObject(sizeof(VEKPLMLockCacheServices));
    const auto shown = [&](const vek_model::MetaObjectArguments& a, const std::string& base) {
      return "fct_RetrieveMetaObject(\"" + a.className + "\", " + std::to_string(a.typeOfClass) + ", " + base + ", \"" +
             a.extendedName + "\", \"" + a.frameworkName + "\", " + std::to_string(a.instanceSize) + ")";
    };
    // A null name is replaced by the text "(null)", so it shows up as a difference instead of
    // being read.
    const vek_model::MetaObjectArguments got{*p.className, p.extendedName.value_or("(null)"),
                                             p.frameworkName.value_or("(null)"), static_cast<int>(p.typeOfClass),
                                             p.instanceSize};
    if (got != want || p.base != "VEKCommand") Part("passed", shown(got, p.base), shown(want, "VEKCommand"));
    return;
  }
  if (p.className != std::optional<std::string>("VEKIGraphContainerAccess")) return;
  const vek_model::MetaClassArguments want = vek_model::ColoringModel::AccessMetaClass();
  const vek_model::MetaClassArguments got{p.classIdIsAccess, *p.className, p.base, p.second,
                                          static_cast<int>(p.typeOfClass)};
  const auto shown = [](const vek_model::MetaClassArguments& a) {
    return "VEKMetaClass(" + std::string(a.ownIdentifier ? "&IID_VEKIGraphContainerAccess" : "another identifier") +
           ", \"" + a.className + "\", " + (a.base.empty() ? "null" : a.base) + ", " +
           (a.second.empty() ? "null" : a.second) + ", " + std::to_string(a.typeOfClass) + ")";
  };
  if (got != want) Part("passed", shown(got), shown(want));
}

void ModelCheck::OnResult(const Event& e) {
  if (e.call == "getCacheValue") {
    if (expectedRead_) CompareRead(e.answer, *expectedRead_, e.subject);
  } else if (e.call == "ActivateQuadrantById" || e.call == "RefreshCompass") {
    if (expectedCompass_) {
      // Calls on another window's compass came as Compass events, and parted there.
      if (compassWindow_ != kNoName && !expectedCompass_->calls.empty())
        Part("compass", "compass of " + NameOf(compassWindow_) + ": nothing", Joined(expectedCompass_->calls));
      else if (e.code != expectedCompass_->result)
        Part("result", "compass call = " + Hex(e.code), Hex(expectedCompass_->result));
    }
  } else if (e.call == "CheckQuadrantImplementation") {
    if (expectedResult_ && e.code != *expectedResult_)
      Part("result", e.text + " = " + std::to_string(e.code), std::to_string(*expectedResult_));
  } else if (expectedResult_ && e.code != *expectedResult_) {
    // A cache write without memory for its table fails.
    const bool writeWithoutMemory =
        disturbed_ && (command_->verb == Verb::Write || command_->verb == Verb::WriteOrReset) && e.code == E_FAIL;
    if (!writeWithoutMemory) Part("result", e.call + " = " + Hex(e.code), Hex(*expectedResult_));
  }
}

void ModelCheck::OnFaults(const Event& e) {
  // Both flags speak of the next command: Before moves them into disturbed_ and raising_ and
  // clears them.
  memoryNext_ = e.faults.memoryNext;
  raiseNext_ = e.faults.raiseNext;
  if (e.faults.failures > 0) vek_model::Reached(vek_model::Reach::FaultAllocationFailed);
  if (e.faults.raised) vek_model::Reached(vek_model::Reach::FaultHostCallRaised);
}

void ModelCheck::OnRow(const Event& e) {
  CompareDisplay(e);
  // The drawn tree shows the lock status while the cache is on.
  const NameId object = world_.ObjectOf(e.subject);
  // found_ is tested again because CompareDisplay may just have set it. A node without an object
  // has no lock status to compare.
  if (object == kNoName || found_) return;
  const bool on = e.lock.state != LockLook::CacheOff;
  // The table's uncertainty also covers whether the cache is on, so the comparison is skipped
  // then.
  if (on != cache_.Active() && !faults_.TableLoose())
    Part("cache", std::string("isLockCacheActive() = ") + (on ? "1" : "0"), cache_.Active() ? "1" : "0");
  if (e.lock.state == LockLook::Unreadable && !raising_)
    Part("exception", "getCacheValue of a drawn node raised", "no exception");
  if (e.lock.state == LockLook::Read) {
    // The drawing reads the cache itself, so the model is stepped by a read here as for a Read
    // command.
    vek_model::CacheReading expected = Read(object);
    // An expected empty string is turned into an untouched output first: an unlocked component
    // whose user is "" then matches a row that reports no user.
    if (expected.lockUser && expected.lockUser->empty()) expected.lockUser.reset();
    if (expected.lockStatus && expected.lockStatus->empty()) expected.lockStatus.reset();
    CompareRead(e.lock.answer, expected, object);
  }
}

void ModelCheck::OnCompass(const Event& e) {
  // Only an activation or a refresh of the compass calls it, and only the
  // current window's.
  const bool expected = expectedCompass_ && e.subject == compassWindow_;
  const std::vector<std::string> none;
  const std::vector<std::string>& want = expected ? expectedCompass_->calls : none;
  // A raise may end the calls after any of them.
  const bool cutShort =
      raising_ && e.calls.size() < want.size() && std::equal(e.calls.begin(), e.calls.end(), want.begin());
  if (e.calls != want && !cutShort)
    Part("compass", "compass of " + NameOf(e.subject) + ": " + Joined(e.calls), Joined(want));
  // Tells OnResult and After that the calls did arrive. A second Compass event for the same window
  // would be held against an empty list.
  if (expected) compassWindow_ = kNoName;  // compared
}

void ModelCheck::OnReferences(const Event& e) {
  // The sum of what each holder should have. With 2 from the host, 1 from a colouring, 1 from a
  // cache record and none from a remembered notification, 4 are expected.
  long want = hostReferences_[static_cast<std::size_t>(e.subject)];
  if (world_.Names().Kind(e.subject) == NameKind::Component)
    want += coloring_.ObjectReferences(e.subject) + cache_.References(e.subject) + RememberedReferences(e.subject);
  else
    want += coloring_.ContainerReferences(e.subject);
  // Where the models cannot say what the module holds, it holds no fewer
  // than the host's own references (none lost); what it keeps shows once
  // the models are certain again, or at the end.
  // A cache record left out by a failed allocation holds no reference: the
  // module then holds at most what the models say.
  const long host = hostReferences_[static_cast<std::size_t>(e.subject)];
  const bool component = world_.Names().Kind(e.subject) == NameKind::Component;
  bool agrees = e.count == want;
  // Taking those numbers, an uncertain colouring, or a cache that may keep old records, accepts 2
  // or more; a cache whose record may be absent accepts 3 or 4.
  if (faults_.ColoringLoose() || (component && CacheLooseFor(e.subject) && faults_.CacheMayKeep()))
    agrees = e.count >= host;
  else if (component && CacheLooseFor(e.subject))
    agrees = e.count <= want && e.count >= want - cache_.References(e.subject);
  if (!agrees)
    PartQuietly("references", NameOf(e.subject) + " holds " + std::to_string(e.count) + " references",
                std::to_string(want) + " (" + std::to_string(hostReferences_[static_cast<std::size_t>(e.subject)]) +
                    " of the host)");
}

void ModelCheck::OnState(const Event& e) {
  // The chain reports at most one difference for each event, the flag first. With the table
  // uncertain, neither the cache's activity nor its subscriptions are compared.
  if ((e.state.flag != 0) != coloring_.Flag() && !faults_.FlagLoose())
    Part("flag", "g_bIsOneQuadrantActivated " + std::to_string(e.state.flag), coloring_.Flag() ? "1" : "0");
  else if (faults_.TableLoose())
    return;
  else if (e.state.cacheActive != cache_.Active())
    Part("cache", std::string("isLockCacheActive() = ") + (e.state.cacheActive ? "1" : "0"),
         cache_.Active() ? "1" : "0");
  else if (e.state.transactionSubscriptions != cache_.TransactionSubscriptions())
    Part("cache", std::to_string(e.state.transactionSubscriptions) + " end-of-transaction subscription(s)",
         std::to_string(cache_.TransactionSubscriptions()));
}

void ModelCheck::Ask(SandboxDriver& driver) {
  if (found_) return;
  driver.ReportState(*this);
  if (scope_ == Scope::Everything) {
    // A null list asks for all names; otherwise just those watched since the last Ask are
    // reported.
    driver.ReportReferences(nullptr, *this);
  } else {
    driver.ReportReferences(&watched_, *this);
    // The marks must be cleared together with the list, or Watch would take these names as listed
    // already and never add them again.
    for (NameId id : watched_) isWatched_[static_cast<std::size_t>(id)] = 0;
    watched_.clear();
  }
}

void ModelCheck::After() {
  if (!found_) {
    // Every request the models expect, and no other.
    auto merged = [](std::vector<std::pair<NameId, int>>& requests) {
      // Sorting brings equal ids together, which are then added up in place: (5,1), (2,1), (5,1)
      // becomes (2,1), (5,2). The write position never passes the read position, so no unread pair
      // is overwritten.
      std::sort(requests.begin(), requests.end());
      std::size_t out = 0;
      for (std::size_t i = 0; i < requests.size(); ++i) {
        if (out && requests[out - 1].first == requests[i].first)
          requests[out - 1].second += requests[i].second;
        else
          requests[out++] = requests[i];
      }
      requests.resize(out);
    };
    merged(expectedRedraws_);
    merged(gotRedraws_);
    // The colouring uncertain, or a raise cutting the requests short: not compared.
    if (faults_.ColoringLoose() || raising_) expectedRedraws_.clear(), gotRedraws_.clear();
    // Walks both sorted lists side by side, taking the smaller id each time; an id missing from
    // one list counts 0 there. Expecting 2 once and 5 twice but getting 5 twice and 7 once parts
    // at id 2, with 0 against 1.
    for (std::size_t e = 0, g = 0; !found_ && (e < expectedRedraws_.size() || g < gotRedraws_.size());) {
      const bool takeExpected =
          g == gotRedraws_.size() || (e < expectedRedraws_.size() && expectedRedraws_[e].first <= gotRedraws_[g].first);
      // With equal ids both sides are taken and both indexes move on. At least one side is taken
      // in each round, so the loop ends.
      const bool takeGot =
          e == expectedRedraws_.size() || (g < gotRedraws_.size() && gotRedraws_[g].first <= expectedRedraws_[e].first);
      const NameId id = takeExpected ? expectedRedraws_[e].first : gotRedraws_[g].first;
      const long want = takeExpected ? expectedRedraws_[e++].second : 0;
      const long got = takeGot ? gotRedraws_[g++].second : 0;
      if (got != want)
        Part("redraws", NameOf(id) + " asked to redraw " + std::to_string(got) + " times",
             std::to_string(want) + " times");
    }
    // Catches a compass command whose expected calls were neither made nor already reported when
    // its result came in. A raise may have cut them off, so it is excused.
    if (expectedCompass_ && compassWindow_ != kNoName && !expectedCompass_->calls.empty() && !raising_)
      Part("compass", "compass of " + NameOf(compassWindow_) + ": nothing", Joined(expectedCompass_->calls));
  }
  expectedRedraws_.clear();
  gotRedraws_.clear();
  command_ = nullptr;
}

void ModelCheck::BeforeEnd(bool exited) {
  command_ = nullptr;
  // Marks disagreements found from here on as belonging to no command of the script.
  index_ = -1;
  line_ = 0;
  expectedRead_.reset();
  expectedResult_.reset();
  expectedCompass_.reset();
  // When the script did not play an exit itself, the cache model is taken through it now, so that
  // the last reports are compared with an emptied cache.
  if (!exited && !found_) {
    cache_.Exit();
    WatchComponents();
    faults_.CacheEmptied();
  }
  disturbed_ = raising_ = false;
  // What the module's records still hold is theirs to keep: only when they
  // hold nothing must nothing be left alive.
  holdsNothing_ = true;
  for (NameId id = 0; static_cast<std::size_t>(id) < world_.Names().Size(); ++id) {
    const NameKind kind = world_.Names().Kind(id);
    if ((kind == NameKind::Component && coloring_.ObjectReferences(id) != 0) ||
        (kind == NameKind::Container && coloring_.ContainerReferences(id) != 0)) {
      holdsNothing_ = false;
      break;
    }
  }
  // In the narrow scope this puts all components and containers on the list, so the last Ask also
  // covers those that no recent command touched.
  for (NameId id = 0; scope_ == Scope::Touched && static_cast<std::size_t>(id) < world_.Names().Size(); ++id) {
    const NameKind kind = world_.Names().Kind(id);
    if (kind == NameKind::Component || kind == NameKind::Container) Watch(id);
  }
}

// Drops the pointer to a command that belongs to the caller and may not outlive the run.
void ModelCheck::AtFinish() { command_ = nullptr; }

}  // namespace vek_sandbox
