#include "SessionGenerator.h"

#include <algorithm>
#include <climits>
#include <map>
#include <random>

#include "FaultLines.h"
#include "HostAnswerLines.h"
#include "OtherWindowLines.h"
#include "PaletteModel.h"

namespace vek_validate {

namespace {

// Colours equally far from two reference colours, none nearer: the
// midpoints of pairs whose channels add up to even numbers.
const std::vector<vek_model::Rgb>& TiePoints() {
  // Built on the first call and kept, since the search compares each pair of reference colours
  // with the whole table.
  static const std::vector<vek_model::Rgb> points = [] {
    // The squared distance is enough: only comparisons are made, and whole numbers keep an exact
    // tie exact.
    auto distance = [](const vek_model::Rgb& a, const vek_model::Rgb& b) {
      return (a.r - b.r) * (a.r - b.r) + (a.g - b.g) * (a.g - b.g) + (a.b - b.b) * (a.b - b.b);
    };
    std::vector<vek_model::Rgb> found;
    const auto* colors = vek_model::kReferenceColors;
    for (int i = 0; i < vek_model::kReferenceColorCount; ++i)
      for (int j = i + 1; j < vek_model::kReferenceColorCount; ++j) {
        vek_model::Rgb m{colors[i].r + colors[j].r, colors[i].g + colors[j].g, colors[i].b + colors[j].b};
        // An odd sum has no whole midpoint: channels 0 and 255 add up to 255 and the pair is
        // dropped, while 0 and 128 give 64. Rounding instead would put the point nearer to one of
        // the two.
        if (m.r % 2 || m.g % 2 || m.b % 2) continue;
        m = {m.r / 2, m.g / 2, m.b / 2};
        int d = distance(m, colors[i]);
        bool nearer = false;
        // Only a strictly nearer colour rules the midpoint out; a third colour at the same
        // distance leaves it a tie. The distance to colors[j] equals d, because m lies halfway
        // between the two.
        for (int k = 0; k < vek_model::kReferenceColorCount && !nearer; ++k) nearer = distance(m, colors[k]) < d;
        if (!nearer) found.push_back(m);
      }
    // A midpoint shared by several pairs is listed once for each of them, so Pick draws it more
    // often.
    return found;
  }();
  return points;
}

std::uint64_t Distance(const vek_model::Rgb& a, const vek_model::Rgb& b) {
  auto sq = [](long long d) { return static_cast<std::uint64_t>(d * d); };
  return sq(static_cast<long long>(a.r) - b.r) + sq(static_cast<long long>(a.g) - b.g) +
         sq(static_cast<long long>(a.b) - b.b);
}

// The 0-based position of the reference colour nearest to c (the lowest of
// equally near ones), for channels within a few hundred of 0..255. The
// models' own search counts what it answers; this one counts nothing.
int Nearest(const vek_model::Rgb& c) {
  int best = 0;
  for (int i = 1; i < vek_model::kReferenceColorCount; ++i)
    if (Distance(c, vek_model::kReferenceColors[i]) < Distance(c, vek_model::kReferenceColors[best])) best = i;
  return best;
}

// The positions a colour with a channel out of range can be answered with.
const std::vector<int>& EdgePositions() {
  static const std::vector<int> positions = [] {
    std::vector<int> found;
    for (int p = 0; p < vek_model::kReferenceColorCount; ++p)
      if (vek_model::FullScanReachable(p)) found.push_back(p);
    return found;
  }();
  return positions;
}

// The command kinds a session may draw from. Each session takes its own
// subset (swarm testing): a session without colourings plays the cache far
// more often, one without the cache reaches deep colouring states.
enum Kind {
  kLayout,
  kOpenNew,
  kReopen,
  kClose,
  kFocus,
  kRegister,
  kUnregister,
  kUnload,
  kNode,
  kColor,
  kReset,
  kDraw,
  kDisplay,
  kLock,
  kRedeliver,
  kRefresh,
  kEndTransaction,
  kRead,
  kWrite,
  kActivate,
  kRefreshCompass,
  kLateType,
  kEnvironment,
  kWindowAnswers,
  kHostAnswers,
  kRepeat,
  kKinds
};
// How often a kind is drawn among those a session has.
constexpr int kWeights[kKinds] = {1, 1, 1, 1, 1, 2, 1, 1, 1, 3, 2, 3, 1, 2, 1, 1, 2, 3, 1, 1, 1, 1, 1, 1, 1, 2};

// Result codes a host may answer: success, a positive success, the common
// failures.
const std::vector<std::string>& Codes() {
  static const std::vector<std::string> codes = {"0", "1", "0x80004005", "0x80004002", "0x8000FFFF", "-1"};
  return codes;
}

class Generator {
public:
  explicit Generator(std::uint64_t seed) : rng_(seed), side_(seed ^ 0xA0761D6478BD642Full) {
    // The swarm: each kind is in with even odds, at least three are.
    int in = 0;
    while (in < 3) {
      in = 0;
      for (int k = 0; k < kKinds; ++k) in += (kinds_[k] = Chance(2)) ? 1 : 0;
    }
    for (int k = 0; k < kKinds; ++k) totalWeight_ += kinds_[k] ? kWeights[k] : 0;
    // Small pools, so that the same values meet again.
    maxWindows_ = 1 + Below(3);
    maxComponents_ = 1 + Below(6);
    maxContainers_ = 1 + Below(3);
    maxNodes_ = 1 + Below(7);
    int colours = 1 + Below(4);
    for (int i = 0; i < colours; ++i) colours_.push_back(FreshColour());
    // An exact tie between two reference colours in one pool out of three.
    if (Chance(3) && !TiePoints().empty()) {
      const vek_model::Rgb& t = Pick(TiePoints());
      colours_.push_back({t.r, t.g, t.b});
    }
    static const std::vector<std::string> users = {"alice", "bob"};
    users_ = Chance(2) ? std::vector<std::string>{Pick(users)} : users;
  }

  std::vector<std::string> Session(int length) {
    // A large session first fills the module's tables (hundreds of windows,
    // containers or colours), then plays a session of the usual length.
    // Drawn from a stream of its own, as the edge colours are, so that every
    // other session is the one the seed gave before they were drawn.
    if (side_() % kLargeOneIn == 0) {
      std::swap(rng_, side_);
      Large();
      std::swap(rng_, side_);
      length += static_cast<int>(lines_.size());
    }
    if (Chance(8)) Emit(Chance(2) ? "setenv PSD_NO_RESERVE_CACHE 1" : "setenv PSD_NO_RESERVE_CACHE");
    bool exits = Chance(3);
    while (static_cast<int>(lines_.size()) < length - (exits ? 1 : 0)) Step();
    lines_.resize(static_cast<std::size_t>(length - (exits ? 1 : 0)));
    if (exits) Emit("exit");
    AddFaultLines(side_, lines_);
    return lines_;
  }

private:
  // From 0 to n - 1; n must be positive. The remainder is taken by hand because the standard
  // leaves the algorithm of its distributions to each library, while the engine's own numbers are
  // fixed.
  int Below(int n) { return static_cast<int>(rng_() % static_cast<std::uint64_t>(n)); }
  // True once in oneIn draws on average, so Chance(1) is always true and larger numbers are rarer.
  bool Chance(int oneIn) { return Below(oneIn) == 0; }
  template <class T>
  const T& Pick(const std::vector<T>& items) {
    // The list must not be empty. The reference points into it, so callers that go on to change a
    // pool take a copy.
    return items[static_cast<std::size_t>(Below(static_cast<int>(items.size())))];
  }
  void Emit(std::string line) { lines_.push_back(std::move(line)); }
  // A command worth playing again later, as it stands.
  void EmitKept(std::string line) {
    // The copy has to come first: the next statement moves the text away.
    kept_.push_back(line);
    Emit(std::move(line));
  }

  std::string Window() {
    // The first use has to open a window; after that one call in eight opens another while there
    // is room. This may write a line, so callers ask for the name before they emit their own. The
    // limit holds only here: a drawn kOpenNew goes past it.
    if (windows_.empty() || (static_cast<int>(windows_.size()) < maxWindows_ && Chance(8))) OpenNew();
    return Pick(windows_);
  }
  std::string Component() {
    if (components_.empty() || (static_cast<int>(components_.size()) < maxComponents_ && Chance(6))) NewComponent();
    return Pick(components_);
  }
  std::string ComponentOrNull() { return Chance(10) ? "null" : Component(); }
  std::string ComponentList(int most) {
    int n = 1 + Below(most);
    std::string list;
    // Each entry is drawn on its own, so a list can hold the same object twice, or null among
    // objects.
    for (int i = 0; i < n; ++i) list.append(i ? "," : "").append(ComponentOrNull());
    return list;
  }

  void OpenNew() {
    std::string name = std::string("w") + std::to_string(windows_.size() + 1);
    // Closing a window does not take it out of the pool. Numbers are therefore never used twice,
    // and later commands can still name a closed window.
    windows_.push_back(name);
    Emit(std::string("open ") + name + Refusals());
  }
  std::string Refusals() {
    if (!Chance(6)) return "";
    return std::string(" refuse=") + RefusalList(false);
  }
  std::string RefusalList(bool noneAllowed) {
    static const char* const words[] = {"access", "behavior", "customization"};
    std::string list;
    for (const char* w : words)
      if (Chance(2)) list.append(list.empty() ? "" : ",").append(w);
    // One time in eight no word is chosen. Where a refusal was already decided on, "access" stands
    // in so that the option is never empty; WindowAnswers allows "none", an answer that refuses
    // nothing.
    if (list.empty()) return noneAllowed ? "none" : "access";
    return list;
  }
  void NewComponent() {
    std::string name = std::string("a") + std::to_string(components_.size() + 1);
    components_.push_back(name);
    std::string line = std::string("component ") + name;
    // Only four values for up to six objects, so that two objects can share one; a third of the
    // objects get none.
    if (!Chance(3)) line += std::string(" plm=P") + std::to_string(1 + Below(4));
    if (Chance(7)) line += " redraw=no";
    if (Chance(9)) line += " resolvable=no";
    Emit(line);
  }
  std::string Container() {
    if (containers_.empty() || (static_cast<int>(containers_.size()) < maxContainers_ && Chance(6))) NewContainer();
    return Pick(containers_);
  }
  void NewContainer() {
    std::string name = std::string("c") + std::to_string(containers_.size() + 1);
    std::string in;
    // One container in eight lies in no window and is written without "in=". With two draws the
    // same window may be listed twice.
    int n = Chance(8) ? 0 : 1 + Below(2);
    for (int i = 0; i < n; ++i) in.append(i ? "," : "").append(Window());
    containers_.push_back(name);
    Emit(std::string("container ") + name + (in.empty() ? "" : std::string(" in=") + in));
  }
  std::string Node() {
    if (nodes_.empty() || (static_cast<int>(nodes_.size()) < maxNodes_ && Chance(3))) NewNode();
    return Pick(nodes_);
  }
  void NewNode() {
    static const std::vector<std::string> icons = {"I_Part", "I_Product", "I_Other"};
    // Container and Component may write their own lines here, which puts them above the node's
    // line.
    std::string in = Chance(10) ? "none" : Container();
    std::string object = Chance(10) ? "none" : Component();
    std::string name = std::string("n") + std::to_string(nodes_.size() + 1);
    std::string line = std::string("node ") + name + std::string(" icon=") + Pick(icons) + std::string(" in=") + in +
                       std::string(" object=") + object;
    // The parent is picked before the new name joins the pool, so it is an earlier node and the
    // parents form no cycle.
    if (!nodes_.empty() && Chance(3)) line += std::string(" parent=") + Pick(nodes_);
    nodes_.push_back(name);
    Emit(line);
  }

  int Channel() {
    switch (Below(12)) {
      case 0:
        return INT_MIN;
      case 1:
        return INT_MAX;
      case 2:
        return -1 - Below(300);
      case 3:
        return 256 + Below(300);
      default:
        return Below(256);
    }
  }
  // A colour just out of range next to a reference colour that the module's
  // full scan answers with it: one channel at -1 to -64 or 256 to 320 on the
  // side nearer the reference colour's, the others a little off it; the
  // witness of that position where such tries do not find one.
  std::vector<int> EdgeColour() {
    std::swap(rng_, side_);
    std::vector<int> colour = EdgeColour(Pick(EdgePositions()));
    std::swap(rng_, side_);
    return colour;
  }
  std::vector<int> EdgeColour(int position) {
    const vek_model::Rgb& c = vek_model::kReferenceColors[position];
    for (int tries = 0; tries < 4; ++tries) {
      int channels[3] = {c.r, c.g, c.b};
      const int out = Below(3);
      for (int k = 0; k < 3; ++k) {
        if (k == out)
          channels[k] = channels[k] < 128 ? -1 - Below(64) : 256 + Below(65);
        else
          channels[k] = std::clamp(channels[k] + Below(9) - 4, 0, 255);
      }
      const vek_model::Rgb candidate{channels[0], channels[1], channels[2]};
      if (Nearest(candidate) == position) return {candidate.r, candidate.g, candidate.b};
    }
    const vek_model::Rgb w = vek_model::EdgeWitness(position);
    return {w.r, w.g, w.b};
  }
  // A colour: any channels, a reference colour exactly or one step from one
  // (ties included), or one just out of range beside one.
  std::vector<int> FreshColour() {
    // The edge colour is drawn from the side stream, and the colour of
    // before still from the main one, which so goes on as it did.
    const bool edge = side_() % 5 == 0;
    std::vector<int> colour = PlainColour();
    return edge ? EdgeColour() : colour;
  }
  std::vector<int> PlainColour() {
    if (Chance(4) && !TiePoints().empty()) {
      const vek_model::Rgb& t = Pick(TiePoints());
      return {t.r, t.g, t.b};
    }
    if (Chance(3)) {
      const vek_model::Rgb& c = vek_model::kReferenceColors[Below(vek_model::kReferenceColorCount)];
      if (Chance(3)) return {c.r, c.g, c.b};  // exactly
      return {c.r + Below(3) - 1, c.g + (Chance(2) ? 0 : Below(65) - 32), c.b + Below(3) - 1};
    }
    return {Channel(), Channel(), Channel()};
  }
  // Mostly one of the session's pool, so that an exact colour comes back.
  std::vector<int> Colour() { return Chance(4) ? FreshColour() : Pick(colours_); }
  void Color() {
    std::string w = Window();
    if (Chance(20)) return EmitKept(std::string("color ") + w + " list=null");
    int n = Below(5);
    std::string line = std::string("color ") + w;
    std::vector<std::string> used;
    for (int i = 0; i < n; ++i) {
      std::string object = !used.empty() && Chance(6) ? Pick(used) : ComponentOrNull();
      used.push_back(object);
      std::vector<int> values = Colour();
      values.push_back(Below(256));
      int keep = Chance(8) ? Below(4) : 4;  // fewer values make the arrays unequal
      line += std::string(" ") + object;
      for (int k = 0; k < keep; ++k)
        line.append(k ? "," : ":").append(std::to_string(values[static_cast<std::size_t>(k)]));
    }
    lastColor_[w] = line;
    EmitKept(line);
  }
  void Reset() {
    std::string w = Window();
    Emit(std::string("reset ") + w);
    // The same colouring again after its reset, now or a little later.
    auto it = lastColor_.find(w);
    if (it != lastColor_.end() && Chance(2)) pending_.push_back(it->second);
  }

  void Display() {
    std::string n = Node();
    switch (Below(5)) {
      case 0:
        return Emit(std::string("display ") + n + std::string(" list=") + (Chance(4) ? "none" : ComponentList(3)));
      case 1:
        return Emit(std::string("display ") + n + std::string(" single=") + ComponentOrNull());
      default:
        return Emit(std::string("display ") + n);
    }
  }

  std::string Texts(int n, const std::vector<std::string>& choices) {
    if (n == 0) return "none";
    std::string list;
    for (int i = 0; i < n; ++i) list.append(i ? "," : "").append(Pick(choices));
    // A single empty text would read as an empty word.
    return list.empty() ? "alice" : list;
  }
  void Write() {
    static const std::vector<std::string> statuses = {"true", "false", "", "TRUE"};
    int n = Below(4);
    std::string list;
    for (int i = 0; i < n; ++i) list.append(i ? "," : "").append(ComponentOrNull());
    if (n == 0) list = "none";
    int nu = Chance(8) ? Below(4) : n, ns = Chance(8) ? Below(4) : n;
    // Drawn in the order the expression was once evaluated (right to left),
    // as in Lock.
    const std::string statusTexts = Texts(ns, statuses);
    const std::string userTexts = Texts(nu, users_);
    const char* verb = Chance(2) ? "write " : "write-or-reset ";
    std::string line = std::string(verb) + list + " users=" + userTexts + " statuses=" + statusTexts;
    if (line.rfind("write-or-reset", 0) == 0) line += Chance(3) ? " set=0" : " set=1";
    EmitKept(line);
  }
  void Lock() {
    // Drawn in the order the expression was once evaluated (right to left),
    // so that a seed gives the same session whatever the compiler.
    const std::string user = Pick(users_);
    std::string objects = Chance(12) ? "none" : ComponentList(3);
    std::string line = std::string(Chance(2) ? "lock " : "unlock ") + objects + " by=" + user;
    if (Chance(6)) line += " list-result=0x80004005";
    EmitKept(line);
  }

  void Environment() {
    switch (Below(3)) {
      case 0:
        return Emit("setenv PSD_NO_RESERVE_CACHE 1");
      case 1:
        return Emit("setenv PSD_NO_RESERVE_CACHE");
      default:
        return Emit("unsetenv PSD_NO_RESERVE_CACHE");
    }
  }
  void WindowAnswers() {
    std::string w = Window();
    std::string line = std::string("answers ") + w;
    bool refuse = Chance(2), update = !refuse || Chance(2);
    if (refuse) line += std::string(" refuse=") + RefusalList(true);
    if (update) line += std::string(" update=") + Pick(Codes());
    EmitKept(line);
  }
  void HostAnswers() {
    static const char* const keys[] = {"event-manager", "refresh-events", "space"};
    const char* answer = Chance(2) ? "=no" : "=yes";
    EmitKept(std::string("host ") + keys[Below(3)] + answer);
  }

  // A large session's start. Hundreds of windows registered (some twice),
  // with containers (some shown by two windows), coloured, recoloured and
  // unregistered in any order, and at times every one: the registry's key
  // tables grow, share keys, free them while many stay and are emptied. Or
  // one window colouring hundreds of objects, all drawn: its icon-name index
  // grows past 256 slots, colours collide and wrap, a colour met again by
  // another object is found past its home, the object index holds hundreds,
  // then a recolouring replaces it, a reset or an unregistration empties
  // both. The colours run through every position the full scan answers.
  void Large() {
    const int shape = Below(3);
    if (shape != 1) LargeRegistry();
    if (shape != 0) LargeColours();
  }
  std::string NewWindowName() {
    std::string name = std::string("w") + std::to_string(windows_.size() + 1);
    windows_.push_back(name);
    return name;
  }
  std::string NewContainerName() {
    std::string name = std::string("c") + std::to_string(containers_.size() + 1);
    containers_.push_back(name);
    return name;
  }
  std::string Rgb(const std::vector<int>& c) {
    return std::to_string(c[0]) + "," + std::to_string(c[1]) + "," + std::to_string(c[2]);
  }
  void LargeRegistry() {
    const int n = 24 + Below(140);
    std::vector<std::string> made;
    std::map<std::string, int> registrations;
    std::vector<std::string> withContainer;
    for (int i = 0; i < n; ++i) {
      std::string w = NewWindowName();
      made.push_back(w);
      Emit("open " + w);
      if (!Chance(8)) {
        std::string in = w;
        if (made.size() > 1 && Chance(5)) in += "," + made[made.size() - 2];  // one container, two windows
        Emit("container " + NewContainerName() + " in=" + in);
        withContainer.push_back(w);
      }
      for (int k = Chance(10) ? 2 : 1; k > 0; --k) {
        Emit("register " + w);
        ++registrations[w];
      }
    }
    const std::string a = Component();
    auto colour = [&](const std::string& w) { Emit("color " + w + " " + a + ":" + Rgb(Colour())); };
    for (const std::string& w : withContainer)
      if (!Chance(8)) colour(w);
    for (const std::string& w : withContainer)
      if (Chance(6)) colour(w);  // its places replaced
    // Removals in any order, some registered again.
    std::vector<std::string> order = made;
    for (std::size_t i = order.size(); i > 1; --i)
      std::swap(order[i - 1], order[static_cast<std::size_t>(Below(static_cast<int>(i)))]);
    const bool all = Chance(2);
    for (const std::string& w : order) {
      if (!all && !Chance(2)) continue;
      Emit("unregister " + w);
      if (--registrations[w] == 0 && !all && Chance(3)) {
        Emit("register " + w);
        ++registrations[w];
      }
    }
    if (all)
      for (const std::string& w : order)
        for (; registrations[w] > 0; --registrations[w]) Emit("unregister " + w);
  }
  void LargeColours() {
    const std::string w = NewWindowName();
    const std::string c = NewContainerName();
    Emit("open " + w);
    Emit("container " + c + " in=" + w);
    Emit("register " + w);
    const int m = 20 + Below(200);
    std::vector<std::string> objects;
    for (int i = 0; i < m; ++i) {
      std::string a = std::string("a") + std::to_string(components_.size() + 1);
      components_.push_back(a);
      objects.push_back(a);
      Emit("component " + a);
      std::string n = std::string("n") + std::to_string(nodes_.size() + 1);
      nodes_.push_back(n);
      std::string node = "node " + n;
      node.append(" icon=I_Part in=").append(c).append(" object=").append(a);
      Emit(std::move(node));
    }
    std::vector<std::vector<int>> colours;
    std::size_t edge = static_cast<std::size_t>(Below(static_cast<int>(EdgePositions().size())));
    for (int i = 0; i < m; ++i) {
      if (!colours.empty() && Chance(8))
        colours.push_back(Pick(colours));  // met again by another object
      else if (Chance(2))
        colours.push_back(EdgeColour(EdgePositions()[edge++ % EdgePositions().size()]));
      else if (Chance(2))
        colours.push_back({Below(256), Below(256), Below(256)});
      else
        colours.push_back(FreshColour());
    }
    auto colour = [&] {
      std::string line = "color " + w;
      for (std::size_t i = 0; i < objects.size(); ++i) line += " " + objects[i] + ":" + Rgb(colours[i]) + ",0";
      Emit(line);
      Emit("draw " + w);
    };
    colour();
    if (Chance(2)) {  // the same colours on other objects: found in the cache
      for (std::size_t i = colours.size(); i > 1; --i)
        std::swap(colours[i - 1], colours[static_cast<std::size_t>(Below(static_cast<int>(i)))]);
      colour();
    }
    switch (Below(5)) {
      case 0:
      case 1:
        Emit("reset " + w);
        break;
      case 2:
      case 3:
        Emit("unregister " + w);
        Emit("register " + w);
        break;
      default:
        return;
    }
    if (Chance(3)) colour();  // built again after it was emptied
  }

  // Walks the enabled kinds and takes each weight off the drawn number until it falls inside one.
  // With only kLayout (1), kColor (3) and kRead (3) in, the total is 7: 0 gives kLayout, 1 to 3
  // kColor, 4 to 6 kRead. The weights are matched by position, so a new kind needs its weight at
  // the same place in kWeights.
  Kind DrawKind() {
    int at = Below(totalWeight_);
    for (int k = 0; k < kKinds; ++k) {
      if (!kinds_[k]) continue;
      if (at < kWeights[k]) return static_cast<Kind>(k);
      at -= kWeights[k];
    }
    return kRead;
  }

  void Step() {
    if (!pending_.empty() && Chance(2)) {
      std::string line = pending_.front();
      pending_.erase(pending_.begin());
      return Emit(line);
    }
    switch (DrawKind()) {
      case kLayout:
        return Emit(Chance(3) ? "layout none" : "layout new");
      case kOpenNew:
        return OpenNew(), void();
      case kReopen: {
        std::string refusals = Refusals();
        return Emit(std::string("open ") + Window() + refusals);
      }
      case kClose:
        return Emit(std::string("close ") + Window());
      case kFocus:
        return Emit(std::string("focus ") + (Chance(5) ? std::string("none") : Window()));
      case kRegister:
        return EmitKept(std::string("register ") + Window());
      case kUnregister: {
        std::string w = Window();
        Emit(std::string("unregister ") + w);
        if (Chance(2)) pending_.push_back(std::string("register ") + w);  // registered again
        return;
      }
      case kUnload: {
        std::string component = Component();
        return Emit(std::string(Chance(3) ? "load " : "unload ") + component);
      }
      case kNode:
        return NewNode();
      case kColor:
        return Color();
      case kReset:
        return Reset();
      case kDraw:
        return Emit(std::string("draw ") + Window());
      case kDisplay:
        return Display();
      case kLock:
        return Lock();
      case kRedeliver:
        return Emit("redeliver");
      case kRefresh:
        return EmitKept(std::string("refresh ") + (Chance(12) ? "none" : ComponentList(2)));
      case kEndTransaction:
        return Emit("end-transaction");
      case kRead:
        return Emit(std::string("read ") + ComponentOrNull());
      case kWrite:
        return Write();
      case kActivate: {
        static const std::vector<std::string> quadrants = {"North", "East", "South", "West", "Up", "north"};
        std::string q = Pick(quadrants);
        return EmitKept(std::string("activate ") + q + std::string(" Q_") + q + std::string("_") +
                        std::to_string(Below(9)));
      }
      case kRefreshCompass: {
        // The empty identifier is the bare command.
        static const std::vector<std::string> ids = {"Q_North_1",   "Q_South_x", "pre_West_suf", "Q_East", "a__b",
                                                     "noseparator", "_East_",    "x_Up_y",       ""};
        const std::string& id = Pick(ids);
        return Emit(id.empty() ? std::string("refresh-compass") : std::string("refresh-compass ") + id);
      }
      case kLateType: {
        std::string t = std::string("t") + std::to_string(1 + Below(kMaxLateTypes + 1));
        if (Chance(2)) return Emit(std::string("late-type ") + t + (Chance(3) ? " rendering=no" : ""));
        return Emit(std::string("check-type ") + t);
      }
      case kEnvironment:
        return Environment();
      case kWindowAnswers:
        return WindowAnswers();
      case kHostAnswers:
        return HostAnswers();
      case kRepeat:
      case kKinds:
        // A command played earlier, word for word: the same colouring, the
        // same notification's content, the same answers.
        if (kept_.empty()) return Emit(std::string("read ") + ComponentOrNull());
        return Emit(Pick(kept_));
    }
  }

  static constexpr int kMaxLateTypes = 2;
  static constexpr int kLargeOneIn = 100;

  std::mt19937_64 rng_;
  std::mt19937_64 side_;  // the large sessions and the edge colours
  bool kinds_[kKinds] = {};
  int totalWeight_ = 0;
  int maxWindows_ = 3, maxComponents_ = 6, maxContainers_ = 3, maxNodes_ = 7;
  std::vector<std::vector<int>> colours_;
  std::vector<std::string> users_;
  std::vector<std::string> lines_;
  std::vector<std::string> windows_, components_, containers_, nodes_;
  // A line in kept_ can be replayed any number of times; one in pending_ is played once and
  // removed.
  std::vector<std::string> kept_, pending_;
  // The latest colouring of each window, for Reset to queue. A "list=null" line is not recorded
  // here.
  std::map<std::string, std::string> lastColor_;
};

// The small alphabet: 2 windows, 3 objects, 3 colours (an exact reference
// colour, an exact tie between two, one out of range), the environment
// switch, and one notification of each kind (lock, refresh, window,
// transaction end).
const std::vector<std::string>& Preamble() {
  static const std::vector<std::string> lines = {
      "open w1",
      "open w2",
      "component a1 plm=P1",
      "component a2 plm=P2 resolvable=no",
      "component a3",
      "container c1 in=w1",
      "container c2 in=w2",
      "node n1 icon=I_Part in=c1 object=a1",
      "node n2 icon=I_Part in=c1 object=a2",
      "node n3 icon=I_Product in=c2 object=a3",
      "node n4 icon=I_Product in=c2 object=a1",
      "register w1",
  };
  return lines;
}

}  // namespace

// The order of the lines is the numbering of the sessions: moving, adding or removing one changes
// which commands an index stands for.
const std::vector<std::string>& ExhaustiveAlphabet() {
  static const std::vector<std::string> alphabet = {
      "register w2",
      "unregister w1",
      "color w1 a1:128,128,128,0 a2:128,128,64,0",
      "color w2 a3:300,-5,20,0 a1:128,128,64,0",
      "reset w1",
      "draw w1",
      "draw w2",
      "setenv PSD_NO_RESERVE_CACHE 1",
      "read a1",
      "lock a1,a2,a3 by=alice",
      "refresh a1",
      "close w2",
      "end-transaction",
      "activate East Q_East_1",
  };
  return alphabet;
}

// Adds up 14 + 14² + ... for the 14 commands: 14 for most = 1, 210 for 2, 2954 for 3, and 0 for 0.
// The power is raised before it is added. The sum fits 64 bits up to most = 16.
std::uint64_t ExhaustiveSessions(int most) {
  std::uint64_t total = 0, power = 1;
  for (int k = 1; k <= most; ++k) total += power *= ExhaustiveAlphabet().size();
  return total;
}

// First finds the length by taking off the count of each shorter one, then reads the rest as
// base-14 digits. Index 17 with most = 2: 17 - 14 leaves 3 at length 2, the digits are 0 and 3,
// and the session ends with "register w2" and the colouring of w2.
std::vector<std::string> ExhaustiveSession(std::uint64_t index, int most) {
  const std::uint64_t n = ExhaustiveAlphabet().size();
  std::uint64_t power = n;
  int length = 1;
  while (length < most && index >= power) {
    index -= power;
    power *= n;
    ++length;
  }
  std::vector<std::string> lines = Preamble();
  std::vector<std::string> tail(static_cast<std::size_t>(length));
  // Filled from the back, as the remainder gives the lowest digit first; the last command thus
  // changes fastest from one index to the next.
  for (int i = length - 1; i >= 0; --i) {
    tail[static_cast<std::size_t>(i)] = ExhaustiveAlphabet()[index % n];
    index /= n;
  }
  lines.insert(lines.end(), tail.begin(), tail.end());
  return lines;
}

namespace {
// Far components, reloads and lookups by name in some sessions: a pass over
// the drawn session with a stream of its own, so that the rest of it is what
// the seed gave without them. Steps go before commands only (never after an
// exit). A reload plays the unload again in a fresh process, which costs a
// few milliseconds (a session costs about one): one session in 16 of those
// with module steps keeps its first reload, from a stream of its own again,
// and every other reload drawn becomes a lookup.
std::vector<std::string> WithModuleSteps(std::vector<std::string> lines, std::uint64_t seed) {
  std::mt19937_64 rng(seed ^ 0x6A09E667F3BCC909ull);
  auto chance = [&](std::uint64_t oneIn) { return rng() % oneIn == 0; };
  const bool far = chance(4), steps = chance(4);
  if (!far && !steps) return lines;
  bool reloadLeft = std::mt19937_64(seed ^ 0xBB67AE8584CAA73Bull)() % 16 == 0;
  std::vector<std::string> out;
  out.reserve(lines.size() + lines.size() / 8);
  for (std::string& line : lines) {
    const bool command = !line.empty() && line[0] != '#';
    if (steps && command && chance(10)) {
      const bool reload = !chance(3) && reloadLeft;
      out.emplace_back(reload ? "reload" : "lookup VEKIGraphContainerAccess");
      reloadLeft = reloadLeft && !reload;
    }
    if (far && line.rfind("component ", 0) == 0 && !chance(3)) line += " at=far";
    out.push_back(std::move(line));
  }
  return out;
}
}  // namespace

std::vector<std::string> GenerateSession(std::uint64_t seed, int length) {
  std::vector<std::string> lines = WithModuleSteps(AddHostAnswerLines(Generator(seed).Session(length), seed), seed);
  AddPaletteFaultLine(lines, seed);
  AddPurgeAnswerLine(lines, seed);
  AddOtherWindowLines(lines, seed);
  return lines;
}

// Unsigned arithmetic wraps on purpose. The index counts from 1 because the mixing steps turn 0
// into 0, which run seed 0 with index 0 would otherwise hit. Each step can be undone, so two
// indexes of one run never share a seed.
std::uint64_t SessionSeed(std::uint64_t runSeed, std::uint64_t index) {
  // splitmix64 of the pair: neighbouring sessions get unrelated streams.
  std::uint64_t z = runSeed + 0x9E3779B97F4A7C15ull * (index + 1);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

}  // namespace vek_validate
