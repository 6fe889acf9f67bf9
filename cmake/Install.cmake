# What `make install PREFIX=...` puts where:
#   PREFIX/bin/lumo-tuner
#   PREFIX/lib/lumo-tuner/liblumo_{foundation,audiounit,appkit}.so
#   PREFIX/lib/lumo-tuner/LumoStrobeTunerAU.component, the panel bundle inside
# Every run path is relative to the binary that holds it, so the installed tree
# can be moved as a whole; the program finds the bundle relative to itself.
install(TARGETS lumo-tuner RUNTIME DESTINATION bin)
set_target_properties(lumo-tuner PROPERTIES INSTALL_RPATH "$ORIGIN/../${LUMO_INSTALL_DIR}")

foreach(library lumo_foundation lumo_audiounit lumo_appkit)
  install(TARGETS ${library} LIBRARY DESTINATION ${LUMO_INSTALL_DIR})
  set_target_properties(${library} PROPERTIES INSTALL_RPATH "$ORIGIN")
endforeach()

# The bundle as assembled in the build folder, its shared objects installed
# as targets so that their run paths are the installed ones:
# .../LumoStrobeTunerAU.component/Contents/Linux, and the panel's six levels down.
install(DIRECTORY ${LUMO_COMPONENT_DIR} DESTINATION ${LUMO_INSTALL_DIR} USE_SOURCE_PERMISSIONS
        PATTERN "*.so" EXCLUDE)
install(TARGETS LumoStrobeTunerAU LIBRARY DESTINATION ${LUMO_INSTALL_DIR}/LumoStrobeTunerAU.component/Contents/Linux)
set_target_properties(LumoStrobeTunerAU PROPERTIES INSTALL_RPATH "$ORIGIN/../../..")
install(TARGETS LumoStrobeTunerCocoaUI
        LIBRARY DESTINATION ${LUMO_INSTALL_DIR}/LumoStrobeTunerAU.component/Contents/Resources/LumoStrobeTunerCocoaUI.bundle/Contents/Linux)
set_target_properties(LumoStrobeTunerCocoaUI PROPERTIES INSTALL_RPATH "$ORIGIN/../../../../../..")

# The LV2 bundle, as its own component (left out of the default install, whose
# prefix is the program's): `cmake --install BUILD --component lv2 --prefix DIR`
# makes DIR/LumoStrobeTuner.lv2, DIR being PREFIX/lib/lv2 or ~/.lv2.
install(FILES ${LUMO_LV2_DIR}/manifest.ttl ${LUMO_LV2_DIR}/LumoStrobeTuner.ttl
        DESTINATION LumoStrobeTuner.lv2 COMPONENT lv2 EXCLUDE_FROM_ALL)
install(TARGETS LumoStrobeTunerLV2 LIBRARY DESTINATION LumoStrobeTuner.lv2 COMPONENT lv2 EXCLUDE_FROM_ALL)

# The UI's bundle beside it, DIR/LumoStrobeTunerUI.lv2: the UI's shared object
# (which carries the platform and the panel itself) and, for the panel's
# interface file, artwork and temperaments, the component bundle without its
# code, so the bundle may be moved.
set(LUMO_LV2_UI_BUNDLE LumoStrobeTunerUI.lv2)
install(FILES ${LUMO_LV2_UI_DIR}/manifest.ttl DESTINATION ${LUMO_LV2_UI_BUNDLE} COMPONENT lv2
        EXCLUDE_FROM_ALL)
install(TARGETS LumoStrobeTunerLV2UI LIBRARY DESTINATION ${LUMO_LV2_UI_BUNDLE} COMPONENT lv2 EXCLUDE_FROM_ALL)
install(DIRECTORY ${LUMO_COMPONENT_DIR} DESTINATION ${LUMO_LV2_UI_BUNDLE} COMPONENT lv2 EXCLUDE_FROM_ALL
        USE_SOURCE_PERMISSIONS PATTERN "*.so" EXCLUDE)
