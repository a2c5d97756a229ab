// The system module's names, for a header that hands the log or the system services on.
#pragma once

namespace candy {

class Log;
class System;

}  // namespace candy
