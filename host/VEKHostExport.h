// Visibility of the host stand-in's own library (libVEKHost).
#pragma once

// The stand-in is built with hidden visibility; what it offers is marked here.
// On Windows it is a DLL: exported while it is built, imported by the rest.
#if defined(_WIN32) || defined(__CYGWIN__)
#if defined(VEK_BUILDING_HOST)
#define VEK_HOST_API __declspec(dllexport)
#else
#define VEK_HOST_API __declspec(dllimport)
#endif
#elif defined(__GNUC__)
#define VEK_HOST_API __attribute__((visibility("default")))
#else
#define VEK_HOST_API
#endif

// The stand-in's own access to what its classes keep private (the state its
// instruments read and set); defined inside the host library only.
namespace VEKHostState {
struct Access;
}

// HRESULT-style result codes shared by the host and its modules.
using HRESULT = long;
inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT E_FAIL = static_cast<HRESULT>(static_cast<int>(0x80004005u));
inline constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(static_cast<int>(0x80004002u));
inline constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(static_cast<int>(0x8007000Eu));
inline constexpr HRESULT E_POINTER = static_cast<HRESULT>(static_cast<int>(0x80004003u));
inline constexpr HRESULT E_NOTIMPL = static_cast<HRESULT>(static_cast<int>(0x80004001u));
inline constexpr bool VEKFailed(HRESULT hr) { return hr < 0; }
inline constexpr bool VEKSucceeded(HRESULT hr) { return hr >= 0; }
