// The host's component object model: interface identifiers, reference-counted
// components, metaclasses, the dictionary, late types with their extensions,
// and the _var handles that hold references.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <utility>

#include "VEKHostExport.h"

struct IID {
  std::uint32_t Data1;
  std::uint16_t Data2;
  std::uint16_t Data3;
  std::uint8_t Data4[8];
};
using CLSID = IID;
using GUID = IID;

static_assert(sizeof(IID) == 16, "an identifier is 16 bytes without padding");

// Every query compares identifiers, mostly unequal ones: compared as two
// 8-byte words, which the compiler does without a call.
inline bool operator==(const IID& a, const IID& b) { return std::memcmp(&a, &b, sizeof(IID)) == 0; }

extern VEK_HOST_API const IID IID_VEKBaseUnknown;
extern VEK_HOST_API const CLSID CLSID_VEKBaseUnknown;
extern VEK_HOST_API const CLSID CLSID_VEKMetaClass;

// The host's null-handle error, raised where a null _var handle is used.
class VEK_HOST_API VEKNullVarError : public std::logic_error {
public:
  VEKNullVarError() : std::logic_error("use of a null component handle") {}
};
[[noreturn]] VEK_HOST_API void ThrowErrorNullVar();

// Kinds of class a metaclass describes.
enum ENUMTypeOfClass : int {
  VEKTypeOfClass_Implementation = 1,
  VEKTypeOfClass_DataExtension = 2,
  VEKTypeOfClass_CodeExtension = 4,
  VEKTypeOfClass_Interface = 8,
};

class VEKMetaClass;

// Reference-counted component. A new object holds one reference; the last
// Release deletes it. Its identity is the address GetImpl(0) returns: an
// extension answers the object it extends, any other object itself.
class VEK_HOST_API VEKBaseUnknown {
public:
  VEKBaseUnknown();
  // A copy is a new component (one reference) of the same late type; it
  // extends nothing.
  VEKBaseUnknown(const VEKBaseUnknown& other);
  // Assignment copies the late type only; counts and extension links stay.
  VEKBaseUnknown& operator=(const VEKBaseUnknown& other);

  // Negative when the interface is not supported, *out then left as it was;
  // otherwise *out holds a pointer carrying one reference for the caller.
  // *out must be null when the query arrives (a host fault otherwise).
  virtual HRESULT QueryInterface(const IID& iid, void** out);
  virtual unsigned long AddRef();
  virtual unsigned long Release();
  virtual HRESULT GetTypeInfoCount(unsigned int* count);
  virtual HRESULT GetTypeInfo(unsigned int index, unsigned long locale, void** info);
  virtual HRESULT GetIDsOfNames(const IID& iid, char** names, unsigned int count, unsigned long locale, long* ids);
  virtual HRESULT Invoke(long id, const IID& iid, unsigned long locale, unsigned short flags, void* params,
                         void* result, void* exception, unsigned int* argError);
  // The interface named by its class name, with a reference, or null.
  virtual VEKBaseUnknown* QueryInterface(const char* interfaceName);
  virtual ~VEKBaseUnknown();
  virtual VEKMetaClass* GetMetaObject() const;
  virtual const char* IsA() const;
  virtual int IsAKindOf(const char* className) const;
  // With 0: the implementation object (the identity). No reference is added.
  virtual VEKBaseUnknown* GetImpl(int flag = 0) const;
  // Makes this object an extension of impl: holds one reference on it.
  virtual void SetImpl(VEKBaseUnknown* impl, int flag = 0);
  virtual int IsNull() const;
  virtual int IsEqual(VEKBaseUnknown* other) const;  // nonzero for the same identity
  virtual void ChangeComponentState(int fromState, int toState, int mode);

  static VEKMetaClass* MetaObject();
  static const IID& ClassId();
  static const char* ClassName();

  // Never throw: null when no memory can be had (or a test made it fail).
  // The storage is filled with a poison pattern when freed.
  static void* operator new(std::size_t size) noexcept;
  static void operator delete(void* block, std::size_t size) noexcept;

  // The late type selects the extensions the dictionary offers this object;
  // by default it is the class name.
  const char* GetLateType() const;

protected:
  // The pointer is kept, not copied: it must outlive the object.
  void SetLateType(const char* lateType) { lateType_ = lateType; }

private:
  friend struct VEKHostState::Access;
  // QueryInterface with every check and the extensions of the dictionary;
  // the metaclass is given when asked is true.
  HRESULT FullQueryInterface(const IID& iid, void** out, VEKMetaClass* given, bool asked);
  unsigned long refCount_ = 1;
  VEKBaseUnknown* impl_ = nullptr;
  const char* lateType_ = nullptr;
};

// A component whose late type is given when it is made.
class VEK_HOST_API VEKObject : public VEKBaseUnknown {
public:
  VEKObject(const char* lateType, const char* unused);
  ~VEKObject() override;
  // It owns its copy of the late type: a copy would free it twice.
  VEKObject(const VEKObject&) = delete;
  VEKObject& operator=(const VEKObject&) = delete;
  VEKMetaClass* GetMetaObject() const override;
  static VEKMetaClass* MetaObject();

private:
  char* ownedLateType_ = nullptr;
};

// A class's description: identifier, name, base classes and kind.
class VEK_HOST_API VEKMetaClass {
public:
  // classId must outlive the metaclass; it is kept by address.
  VEKMetaClass(const IID* classId, const char* className, VEKMetaClass* base, VEKMetaClass* second,
               ENUMTypeOfClass typeOfClass);
  ~VEKMetaClass();
  VEKMetaClass(const VEKMetaClass&) = delete;
  VEKMetaClass& operator=(const VEKMetaClass&) = delete;

  static void* operator new(std::size_t size) noexcept;
  static void operator delete(void* block, std::size_t size) noexcept;

  const IID& GetClassId() const { return *classId_; }
  const char* GetName() const { return name_; }
  void SetFWname(const char* frameworkName);
  // Nonzero when className is this class or one of its bases.
  int IsAKindOf(const char* className) const;
  // True when iid is this class's identifier or a base's: one scan of the
  // class's table of identifiers, by address (queries mostly pass the
  // interface's own identifier object), then by value.
  bool Describes(const IID& iid) const {
    if (answerCount_ < 0) return DescribesByChain(iid);
    for (int i = 0; i < answerCount_; ++i)
      if (answers_[i] == &iid) return true;
    for (int i = 0; i < answerCount_; ++i)
      if (*answers_[i] == iid) return true;
    return false;
  }

private:
  friend struct VEKHostState::Access;
  friend VEK_HOST_API VEKMetaClass* fct_RetrieveMetaObject(const char*, ENUMTypeOfClass, VEKMetaClass*, const char*,
                                                           const char*, std::size_t);
  const IID* classId_;
  IID ownClassId_{};
  char* name_ = nullptr;
  VEKMetaClass* base_;
  VEKMetaClass* second_;
  ENUMTypeOfClass typeOfClass_;
  char* fwName_ = nullptr;
  std::size_t instanceSize_ = 0;
  // The identifiers of this class and of its bases, in chain order, made with
  // the metaclass (a base is made before the classes derived from it); -1: the
  // chain is deeper than the table and is walked.
  static constexpr int kAnswers = 8;
  const IID* answers_[kAnswers] = {};
  int answerCount_ = 0;
  bool DescribesByChain(const IID& iid) const;
};

// The metaclass registered under className, made on first demand with a
// class identifier the host derives from the name. Kept for the process life.
VEK_HOST_API VEKMetaClass* fct_RetrieveMetaObject(const char* className, ENUMTypeOfClass typeOfClass,
                                                  VEKMetaClass* base, const char* extendedName,
                                                  const char* frameworkName, std::size_t instanceSize);

// The dictionary: interfaces known to the host, and the extensions that late
// types offer for interfaces.
struct info_dic;
VEK_HOST_API info_dic* AddDictionary(const IID* iid, const IID* clsid, const char* className, const char* functionName,
                                     const char* s1, VEKMetaClass* metaClass, const char* s2, void* p, int v1, int v2,
                                     int v3, const char* s3);

class VEK_HOST_API VEKFillDictionary {
public:
  VEKFillDictionary(const IID& iid, const IID& clsid, VEKMetaClass* metaClass, void* data);
};

// ---------------------------------------------------------------------------
// Handles. Building from a pointer adds a reference; Adopt takes over one that
// a query or getter handed out. A null handle is ordinary: it tests false and
// using it raises the null-handle error.
class VEK_HOST_API VEKBaseUnknown_var {
public:
  VEKBaseUnknown_var() noexcept = default;
  VEKBaseUnknown_var(VEKBaseUnknown* p);                // adds a reference; null stays null
  VEKBaseUnknown_var(const VEKBaseUnknown_var& other);  // adds a reference
  VEKBaseUnknown_var(VEKBaseUnknown_var&& other) noexcept : p_(other.p_) { other.p_ = nullptr; }
  ~VEKBaseUnknown_var();  // releases its reference
  VEKBaseUnknown_var& operator=(const VEKBaseUnknown_var& other);
  VEKBaseUnknown_var& operator=(VEKBaseUnknown_var&& other) noexcept;
  VEKBaseUnknown_var& operator=(VEKBaseUnknown* p);

  // Takes over the reference p already carries (nothing is added).
  static VEKBaseUnknown_var Adopt(VEKBaseUnknown* p) noexcept;
  // Gives up the reference to the caller; the handle becomes null.
  VEKBaseUnknown* Detach() noexcept;

  int operator!() const noexcept { return p_ == nullptr; }
  explicit operator bool() const noexcept { return p_ != nullptr; }
  // Nonzero when both designate the same component identity, or both are null.
  int operator==(VEKBaseUnknown* other) const;
  int operator!=(VEKBaseUnknown* other) const { return !(*this == other); }
  VEKBaseUnknown* operator->() const;                         // raises the null-handle error when null
  VEKBaseUnknown* GetPointer() const noexcept { return p_; }  // no reference added
  [[noreturn]] void ThrowErrorNullVar() const { ::ThrowErrorNullVar(); }

private:
  VEKBaseUnknown* p_ = nullptr;
};

bool VEK_HOST_API VEKSameIdentity(const VEKBaseUnknown* a, const VEKBaseUnknown* b);

// A handle on interface I, built by querying I::ClassId(); null when the
// component does not answer I.
template <class I>
class VEKTypedVar {
public:
  VEKTypedVar() noexcept = default;
  VEKTypedVar(I* p) : p_(p) {  // same interface: adds a reference
    if (p_) p_->AddRef();
  }
  VEKTypedVar(VEKBaseUnknown* p) { Query(p); }  // queries I; null if unsupported
  VEKTypedVar(const VEKBaseUnknown_var& h) { Query(h.GetPointer()); }
  VEKTypedVar(const VEKTypedVar& other) : p_(other.p_) {
    if (p_) p_->AddRef();
  }
  VEKTypedVar(VEKTypedVar&& other) noexcept : p_(other.p_) { other.p_ = nullptr; }
  ~VEKTypedVar() { Reset(); }
  VEKTypedVar& operator=(const VEKTypedVar& other) {
    VEKTypedVar copy(other);
    std::swap(p_, copy.p_);
    return *this;
  }
  VEKTypedVar& operator=(VEKTypedVar&& other) noexcept {
    std::swap(p_, other.p_);
    return *this;
  }
  static VEKTypedVar Adopt(I* p) noexcept {
    VEKTypedVar h;
    h.p_ = p;
    return h;
  }
  void Reset() {
    if (p_) {
      I* p = p_;
      p_ = nullptr;
      p->Release();
    }
  }
  int operator!() const noexcept { return p_ == nullptr; }
  explicit operator bool() const noexcept { return p_ != nullptr; }
  int operator==(VEKBaseUnknown* other) const { return VEKSameIdentity(p_, other) ? 1 : 0; }
  int operator!=(VEKBaseUnknown* other) const { return !(*this == other); }
  I* operator->() const {
    if (!p_) ::ThrowErrorNullVar();
    return p_;
  }
  I* GetPointer() const noexcept { return p_; }
  operator I*() const noexcept { return p_; }
  [[noreturn]] void ThrowErrorNullVar() const { ::ThrowErrorNullVar(); }

private:
  void Query(VEKBaseUnknown* p) {
    if (!p) return;
    void* out = nullptr;
    if (p->QueryInterface(I::ClassId(), &out) >= 0) p_ = static_cast<I*>(out);
  }
  I* p_ = nullptr;
};

// Declares the metaclass members of a host interface or class.
#define VEK_DECLARE_METACLASS(Class) \
public:                              \
  static VEKMetaClass* MetaObject(); \
  static const IID& ClassId();       \
  static const char* ClassName();    \
  VEKMetaClass* GetMetaObject() const override;

// Defines them for an interface with identifier iid deriving from Base.
#define VEK_DEFINE_INTERFACE_METACLASS(Class, Base, iid)                                                       \
  VEKMetaClass* Class::MetaObject() {                                                                          \
    static VEKMetaClass* meta = nullptr; /* made again if its allocation failed */                             \
    if (!meta) meta = new VEKMetaClass(&(iid), #Class, Base::MetaObject(), nullptr, VEKTypeOfClass_Interface); \
    return meta;                                                                                               \
  }                                                                                                            \
  const IID& Class::ClassId() { return iid; }                                                                  \
  const char* Class::ClassName() { return #Class; }                                                            \
  VEKMetaClass* Class::GetMetaObject() const { return MetaObject(); }

// Defines them for an implementation class deriving from Base.
#define VEK_DEFINE_CLASS_METACLASS(Class, Base, framework)                                                           \
  VEKMetaClass* Class::MetaObject() {                                                                                \
    static VEKMetaClass* meta = nullptr; /* made again if its allocation failed */                                   \
    if (!meta)                                                                                                       \
      meta = fct_RetrieveMetaObject(#Class, VEKTypeOfClass_Implementation, Base::MetaObject(), "VEKNull", framework, \
                                    sizeof(Class));                                                                  \
    return meta;                                                                                                     \
  }                                                                                                                  \
  const IID& Class::ClassId() { return MetaObject()->GetClassId(); }                                                 \
  const char* Class::ClassName() { return #Class; }                                                                  \
  VEKMetaClass* Class::GetMetaObject() const { return MetaObject(); }
