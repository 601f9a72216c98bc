# The webcam camera-server module.
