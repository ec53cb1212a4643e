# The GL-free units of interact/: they belong to the model side.
list(APPEND ORVALIS_INTERACT_MODEL_SOURCES
     ${PROJECT_SOURCE_DIR}/interact/view_math.C
     ${PROJECT_SOURCE_DIR}/interact/pick_math.C
     ${PROJECT_SOURCE_DIR}/interact/measure.C
     ${PROJECT_SOURCE_DIR}/interact/annotate_math.C
     ${PROJECT_SOURCE_DIR}/interact/animate_math.C
     ${PROJECT_SOURCE_DIR}/interact/plot_math.C
     ${PROJECT_SOURCE_DIR}/interact/state.C)
