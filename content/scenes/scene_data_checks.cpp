// Checks of every scene's data files, run before the first scene loads.
namespace content {
void validate_ads_data();
void validate_gameplay_data();
void validate_menu_data();
void validate_scene_data() {
  validate_ads_data();
  validate_gameplay_data();
  validate_menu_data();
}
}  // namespace content
