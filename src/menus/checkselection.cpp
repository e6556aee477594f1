/*
 * Hides its menu object on activation while the stored flag is 1; missing means 0.
 */
#include "menus/checkselection.h"

#include "foundation/pref_keys.h"
#include "platform/core/object.h"
#include "platform/store/pref_store.h"

namespace cb {

void checkselection::OnEnable() {
    if (prefs().GetInt(keys::GamePlaySelection, 0) == 1) gameObject().SetActive(false);
}

}  // namespace cb
