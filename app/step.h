// The stepping keys' four moves through the pictures of a folder.
#pragma once

namespace folder_order {

enum class Step { Next, Previous, First, Last };

} // namespace folder_order
