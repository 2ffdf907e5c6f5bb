/*
 * Joined during static initialization, so static initializers elsewhere must not read it.
 */
#include "src/main/panel_url.h"

#include "lumvo/product.h"

namespace lumvo {

const std::string DEFAULT_PANEL_URL =
    "https://" + std::string(lumvo::product::PLATFORM_HOST) + "/app/vantle?standalone=1&sv=1.0.0.13";

}  // namespace lumvo
