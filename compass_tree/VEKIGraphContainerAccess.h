// The interface through which a document window hands out the navigation
// containers that its tree shows. The module declares it; a window object of
// the application implements it.
#pragma once

#include "VEKCollections.h"
#include "VEKCompassNavigatorExport.h"
#include "VEKObjectModel.h"

// {03C7AB86-4FEA-4C94-B886-BC95E5A1E4D2}
extern "C++" VEK_EXPORT const IID IID_VEKIGraphContainerAccess;

class VEK_EXPORT VEKIGraphContainerAccess : public VEKBaseUnknown {
public:
  VEKIGraphContainerAccess();
  VEKIGraphContainerAccess(const VEKIGraphContainerAccess& other);
  VEKIGraphContainerAccess(VEKIGraphContainerAccess&& other) noexcept;  // as the copy
  VEKIGraphContainerAccess& operator=(const VEKIGraphContainerAccess& other);
  VEKIGraphContainerAccess& operator=(VEKIGraphContainerAccess&& other) noexcept;  // as the copy
  ~VEKIGraphContainerAccess() override;

  // Fills containers (handed in empty) with the window's navigation
  // containers: components that answer VEKINavigContainer.
  virtual HRESULT GetContainers(VEKListValVEKBaseUnknown_var& containers) = 0;

  static VEKMetaClass* MetaObject();
  static const IID& ClassId();
  static const char* ClassName();

  static VEKMetaClass* meta_object;  // null until the module is loaded
};
