#include "LateTypeProbe.h"

LateTypeProbe::LateTypeProbe(const char* lateType) : VEKObject(lateType, nullptr) {}

// Only the VEKObject part has anything to undo.
LateTypeProbe::~LateTypeProbe() = default;
