// Foundation subsystem: progress keys and remote configuration.
