#pragma once

#include "core/tools/Values.h"

// The client's public address as the tool service reports it; each part may be absent.
struct KivoSDK_HttpIp_Model {
    kivo::OptText ip;
    kivo::OptText city;
    kivo::OptText region;
};
