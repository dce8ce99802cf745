"""Scenario files: each holds SCENARIOS, a list of harness.model.Scenario."""
